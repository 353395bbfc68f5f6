#pragma once
// Two message boxes that carry a "do not show again" check box, and the small
// drawn buttons of the dialogs: colour swatches, a plain coloured button and
// the preview of a dash pattern.
#include <QDialog>
#include <QLineF>
#include <QPushButton>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QPlainTextEdit;

// Colours are 0x00BBGGRR, as the settings store them.
QColor ColorFromRef(uint32_t ref);
uint32_t RefFromColor(const QColor& c);

// Dialog 250 (OK only) and 269 (OK and Cancel): a read-only text and check
// box 1091. The close box ends with Cancel. Set `message` and `check` before
// running; read `check` afterwards (it follows the box also on Cancel).
class CMessageBoxWithCheckBoxBase : public QDialog {
  public:
    QString message;
    int check = 0;

  protected:
    CMessageBoxWithCheckBoxBase(bool withCancel, const QString& checkText, QWidget* parent);
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

  private:
    QPlainTextEdit* text_ = nullptr;
    QCheckBox* box_ = nullptr;
};

class CMessageBoxWithCheckBox : public CMessageBoxWithCheckBoxBase {
  public:
    explicit CMessageBoxWithCheckBox(QWidget* parent = nullptr);
};

class CMessageBoxWithCheckBoxOKCancel : public CMessageBoxWithCheckBoxBase {
  public:
    explicit CMessageBoxWithCheckBoxOKCancel(QWidget* parent = nullptr);
};

// Paints its whole face with its colour.
class CSimpleColorButton : public QPushButton {
  public:
    explicit CSimpleColorButton(QWidget* parent = nullptr) : QPushButton(parent) {}
    uint32_t color = 0;
    void SetColor(uint32_t c) {
        color = c;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override;
};

// A colour swatch; starts as (1, 255, 0).
class CColorButton : public CSimpleColorButton {
  public:
    explicit CColorButton(QWidget* parent = nullptr) : CSimpleColorButton(parent) {
        color = 0x0000FF01;
    }
};

// Its colour with a raised edge, sunken while pressed; starts red.
class CMySimpleButton : public QPushButton {
  public:
    explicit CMySimpleButton(QWidget* parent = nullptr) : QPushButton(parent) {}
    uint32_t color = 255;

  protected:
    void paintEvent(QPaintEvent*) override;
};

// The dashes of a pattern across a width: two periods and the first dash.
// `count` lengths are valid, `total` their sum. Empty when nothing is valid.
std::vector<QLineF> DashPreviewSegments(const double lengths[6], int count, double total,
                                        double width, double y);

class CDotLineViewButton : public QPushButton {
  public:
    explicit CDotLineViewButton(QWidget* parent = nullptr) : QPushButton(parent) {}
    // 0 dash pattern, 1 solid line, 2 the word for none (string 205), 3 nothing.
    int drawMode = 0;
    double lengths[6] = {0, 0, 0, 0, 0, 0};
    int validCount = 0;
    double total = 0.0;

    // Copies the pattern, mode 0; pairs are valid up to the first pair with a
    // negative length.
    void SetPattern(double a, double b, double c, double d, double e, double f);

  protected:
    void paintEvent(QPaintEvent*) override;
};

// The up and down arrows beside a number field (control `id`): each click,
// held for repeats, calls `step` with +1 or -1.
QWidget* MakeSpinArrows(QWidget* parent, int id, const std::function<void(int step)>& step);
