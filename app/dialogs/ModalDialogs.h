#pragma once
// The small modal dialogs through which commands ask the user for values.
// The caller constructs one, fills its members, runs DoModal and, on OK
// (QDialog::Accepted), reads the members back. OK checks the fields; a bad
// value shows a message, gives the field the focus and keeps the dialog open.
// Controls carry their resource number as object name.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs/SmallControls.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QVBoxLayout;
class QGridLayout;
class PMdoc;

class CModalDialog : public QDialog {
  public:
    // Puts the members into the controls and runs the dialog through the
    // dialog service.
    int DoModal();
    // Members into controls (done by DoModal).
    virtual void Load() {}
    // Controls into members; false keeps the dialog open.
    virtual bool Save() { return true; }
    void accept() override;
    // The control with resource number `id`.
    template <class T>
    T* Control(int id) const {
        return findChild<T*>(QString::number(id));
    }

  protected:
    CModalDialog(const char* name, const QString& caption, QWidget* parent);
    QVBoxLayout* body_ = nullptr;
    QGridLayout* grid_ = nullptr;
    int row_ = 0;
    QLineEdit* AddEdit(int id, const QString& label, int maxLength = 0, const QString& unit = {});
    QCheckBox* AddCheck(int id, const QString& text);
    QButtonGroup* AddRadios(int firstId, const QStringList& texts, bool vertical = true);
    void AddLabel(const QString& text);
    // Up and down arrows (control `id`) beside `edit`: they step its whole
    // number within min..max. Typing is not limited; OK checks the range.
    void AttachSpin(QLineEdit* edit, int id, int min, int max);
    void AddOkCancel(bool cancel = true);
    // A button that ends the dialog with `code`.
    QPushButton* AddEndButton(class QBoxLayout* row, int id, const QString& text, int code);
};

// The orientation wizard's four steps. Codes: 1 and 2 for the two main
// buttons, 3 "閉じる", 100..104 for the colour buttons, 105 "<< 戻る".
class CAxisChangeDialog0 : public CModalDialog {
  public:
    explicit CAxisChangeDialog0(QWidget* parent = nullptr);
};
class CAxisChangeDialog1 : public CModalDialog {
  public:
    explicit CAxisChangeDialog1(QWidget* parent = nullptr);
};
class CAxisChangeDialog2 : public CModalDialog {
  public:
    explicit CAxisChangeDialog2(QWidget* parent = nullptr);
};
class CAxisChangeDialog3 : public CModalDialog {
  public:
    explicit CAxisChangeDialog3(QWidget* parent = nullptr);
};

// Live recalculation of the bitmap size (pure, for the dialog and tests).
// ⌊x⌉ is the integer part of x + 0.5. False: the entry changes nothing.
struct BmpSizeCalc {
    int border = 0;     // b, pixels on each side
    double ratio = 1.0;  // r, height / width
    int refWidth = 0;   // L, pixels at 72 per inch
    bool FromWidth(int w, int& h, int& dpi) const;
    bool FromHeight(int h, int& w, int& dpi) const;
    bool FromResolution(double d, int& w, int& h) const;
};

class CBmpSizeDialog : public CModalDialog {
  public:
    explicit CBmpSizeDialog(QWidget* parent = nullptr);
    QString widthText = QStringLiteral("0.0");
    QString heightText = QStringLiteral("0.0");
    QString resolutionText = QStringLiteral("0.0");
    int width = 0;
    int height = 0;
    int refWidth = 0;       // L
    int largest = 1024;
    int border = 0;
    double ratio = 1.0;
    void Load() override;
    bool Save() override;

    // The most the resolution may be: five characters show no more.
    static constexpr double kMostDpi = 99999;

  private:
    BmpSizeCalc Calc() const { return {border, ratio, refWidth}; }
    // The count in a width or height text when OK takes it: wholly a whole
    // number, at least one pixel inside the borders, at most the largest.
    std::optional<long long> PixelCount(const QString& text) const;
};

class CConfigDotLineDialog : public CModalDialog {
  public:
    explicit CConfigDotLineDialog(QWidget* parent = nullptr);
    QString lengths[6];  // dash, gap, dash, gap, dash, gap (mm)
    void Load() override;
    bool Save() override;
};

// The standard paper of a combo index of the paper dialog.
struct PaperChoice {
    const char* text;
    int paperIndex;
};
extern const PaperChoice kPaperChoices[12];

class CConfigPaperAndPrintDialog : public CModalDialog {
  public:
    explicit CConfigPaperAndPrintDialog(QWidget* parent = nullptr);
    int sideMargin = 15;
    int topMargin = 15;
    int customWidth = 210;
    int customHeight = 297;
    int printMode = 0;  // 0 vector, 1 bitmap
    int paper = 0;      // combo index
    int orientation = 0;
    int darkness = 0;
    int pageNumbers = 0;
    int alignmentMarks = 0;
    int resolution = 0;
    int lineWidth = 0;
    // The document's custom paper size, shown for "その他".
    double documentCustomWidth = 210.0;
    double documentCustomHeight = 297.0;
    void Load() override;
    bool Save() override;
    void OnPaperChosen(int index);
    void UpdateEnabling();
};

class CEdgeMergeEPSInputDialog : public CModalDialog {
  public:
    explicit CEdgeMergeEPSInputDialog(QWidget* parent = nullptr);
    QString distanceText;
    double distance = 0.0;
    void Load() override;
    bool Save() override;
};

class CImageSizeDialog : public CModalDialog {
  public:
    explicit CImageSizeDialog(QWidget* parent = nullptr);
    int pixelWidth = 0;
    int pixelHeight = 0;
    double placedWidth = 0.0;
    double placedHeight = 0.0;
    int keepAspect = 0;
    void Load() override;
    bool Save() override;

  private:
    void FollowWidth();
    void FollowHeight();
};

class CInputObjNameDialog : public CModalDialog {
  public:
    explicit CInputObjNameDialog(QWidget* parent = nullptr);
    QString name;
    void Load() override;
    bool Save() override;
};

// Scale and finished sizes that follow each other (layout and size dialogs).
struct ScaleSizeCalc {
    double extent[3] = {0, 0, 0};  // X, Y, Z in millimetres
    // False when the scale is no finite number or a size would not fit the
    // fields (beyond the largest unsigned): the sizes are then held at the
    // ends and are no sizes to show.
    bool SizesFromScale(double scale, unsigned sizes[3]) const;
    // False when the extent of `which` is 0 or the other sizes would not
    // fit: the edit is ignored.
    bool FromSize(int which, unsigned size, double& scale, unsigned sizes[3]) const;
    // OK rule: the largest size above 0, the smallest at most 2000.
    static bool Acceptable(const unsigned sizes[3]);
};

class CScaleSizeDialog : public CModalDialog {
  public:
    QString scaleText;
    double scale = 1.0;
    unsigned sizes[3] = {0, 0, 0};  // width 1019, height 1020, depth 1122
    ScaleSizeCalc calc;
    void Load() override;
    bool Save() override;

  protected:
    CScaleSizeDialog(const char* name, const QString& caption, QWidget* parent);
    void AddScaleAndSizes();
    void OnScaleEdited();
    void OnSizeEdited(int which);

  private:
    // The scale behind the text the dialog last wrote into the scale field
    // (the caller's, or one made from a typed size): the field shows six
    // decimals, and while it still shows them OK takes this scale itself.
    double shownScale_ = 1.0;
    QString shownScaleText_;
};

class CLayoutDialog : public CScaleSizeDialog {
  public:
    explicit CLayoutDialog(QWidget* parent = nullptr);
    unsigned gapPercent = 5;
    unsigned gapMM = 15;
    int method = 0;  // 0 automatic, 1 given values
    int avoidBorders = 1;
    int makeDefault = 0;
    void Load() override;
    bool Save() override;
    void UpdateEnabling();
};

class CTenkaizuSizeDialog : public CScaleSizeDialog {
  public:
    explicit CTenkaizuSizeDialog(QWidget* parent = nullptr);
    int scaleTexts = 0;
    void Load() override;
    bool Save() override;
};

class CModelInfoDialog : public CModalDialog {
  public:
    explicit CModelInfoDialog(QWidget* parent = nullptr);
    int faces = 0, vertices = 0, materials = 0;
    QString uvInfo;
    int textures = 0, objects = 0;
    void Load() override;
};

class CNewVersionNoticeDialog : public CModalDialog {
  public:
    explicit CNewVersionNoticeDialog(QWidget* parent = nullptr);
    int dontNotify = 0;
    void Load() override;
    void done(int r) override;
};

class CSTLFormatSelectDialog : public CModalDialog {
  public:
    explicit CSTLFormatSelectDialog(QWidget* parent = nullptr);
    int format = 2;
    void Load() override;
    bool Save() override;
};

class CTextInputDialog : public CModalDialog {
  public:
    explicit CTextInputDialog(QWidget* parent = nullptr);
    std::vector<QString> fontNames;
    uint32_t textColor = 0;
    QString text;
    QString fontName;
    QString sizeText;
    int lineSpacing = 1;
    QString caption;
    void Load() override;
    bool Save() override;
    void OnSwatch();
};

class CExportEPSDialog : public CModalDialog {
  public:
    explicit CExportEPSDialog(QWidget* parent = nullptr);
    int noFaceFill = 0;
    int noFlapFill = 0;
    void Load() override;
    bool Save() override;
};

class CPropertyDialog : public CModalDialog {
  public:
    explicit CPropertyDialog(QWidget* parent = nullptr);
    QString author;
    QString comment;
    void Load() override;
    bool Save() override;
};

class CDialogLineInfo : public CModalDialog {
  public:
    explicit CDialogLineInfo(QWidget* parent = nullptr);
    CDotLineViewButton* cutLine = nullptr;
    CDotLineViewButton* mountainLine = nullptr;
    CDotLineViewButton* valleyLine = nullptr;
    QString paperType;
    int faces = 0;
    int parts = 0;
    void Load() override;
};

// The unlock dialog of an edit-locked work file (1 OK after the pass was
// accepted, 2 Cancel, 100 open in the viewer).
class CLockReleaseWindow : public CModalDialog {
  public:
    explicit CLockReleaseWindow(PMdoc& doc, QWidget* parent = nullptr);
    bool Save() override;

  private:
    PMdoc& doc_;
};
