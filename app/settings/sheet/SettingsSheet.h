#pragma once
// The settings sheet (caption 277): five tabbed pages over the plain values of
// SheetData.h. A page's numbers are checked when the user leaves its tab and
// again at OK; a bad one shows the framework's message, brings its page back
// and focuses the field, and the sheet stays open. Choosing a display colour
// and editing a dash pattern take effect at once, also when the sheet is then
// cancelled. Controls carry their resource number as object name.
#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/settings/sheet/SheetData.h"

class PMdoc;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class CDotLineViewButton;
class CSimpleColorButton;

namespace sheet {

class CSettingPropertySheet;

// One page: Load puts the sheet's values into the controls, Save reads them
// back and checks them (false: a message was shown, the page is in front and
// the field has the focus).
class CSettingPage : public QWidget {
  public:
    CSettingPage(CSettingPropertySheet& sheet, const char* name);
    virtual void Load() = 0;
    virtual bool Save() = 0;
    // The control with resource number `id`.
    template <class T>
    T* Control(int id) const {
        return findChild<T*>(QString::number(id));
    }

  protected:
    // The checked reads of a number field.
    bool ReadInt(QLineEdit* field, int& value, int min, int max);
    bool ReadDouble(QLineEdit* field, double& value);
    bool ReadFloat(QLineEdit* field, float& value, float min, float max);
    // Brings this page to the front and shows `text` over `field`.
    void Refuse(QWidget* field, const QString& text);
    CSettingPropertySheet& sheet_;
};

class CPPLineStyle : public CSettingPage {
  public:
    explicit CPPLineStyle(CSettingPropertySheet& sheet);
    void Load() override;
    bool Save() override;
    // Buttons 1053 and 1060: the dash dialog over the document's pattern.
    void OnEditDash(bool mountain);
    void RefreshPage();

  private:
    QButtonGroup* cut_;
    QButtonGroup* mountain_;
    QButtonGroup* valley_;
    CDotLineViewButton* mountainView_;
    CDotLineViewButton* valleyView_;
    QCheckBox* whiteGaps_;
    QCheckBox* omitFlat_;
    QLineEdit* angle_;
    QWidget* angleSpin_;
};

class CPPColor : public CSettingPage {
  public:
    explicit CPPColor(CSettingPropertySheet& sheet);
    void Load() override;
    bool Save() override { return true; }
    void OnChooseColor(int entry);
    void OnResetColors();

  private:
    CSimpleColorButton* buttons_[8] = {};
};

class CPPShortCutKey : public CSettingPage {
  public:
    explicit CPPShortCutKey(CSettingPropertySheet& sheet);
    void Load() override;
    bool Save() override;

  private:
    QComboBox* keys_[kUserShortcutCount];
    QCheckBox* alt_[kUserShortcutCount];
    QCheckBox* ctrl_[kUserShortcutCount];
    QCheckBox* shift_[kUserShortcutCount];
};

class CPPGeneral : public CSettingPage {
  public:
    explicit CPPGeneral(CSettingPropertySheet& sheet);
    void Load() override;
    bool Save() override;
    void OnBrowseViewer();
};

class CPPAdvance : public CSettingPage {
  public:
    explicit CPPAdvance(CSettingPropertySheet& sheet);
    void Load() override;
    bool Save() override;
    void RefreshPage();
};

class CSettingPropertySheet : public QDialog {
  public:
    // `doc` is the document whose dash patterns the line-style page edits.
    CSettingPropertySheet(SheetPages& pages, PMdoc& doc, QWidget* parent = nullptr);
    SheetPages& pages;
    PMdoc& doc;
    QTabWidget* tabs() const { return tabs_; }
    CSettingPage* page(int i) const { return pages_[i]; }
    // Shows page `p` without checking the page that was in front.
    void ShowPage(CSettingPage* p);
    // Every page into its controls (done on construction).
    void LoadPages();
    void accept() override;
    // Runs after the colour page changed a display colour (which takes
    // effect at once, before OK): the views repaint.
    std::function<void()> displayColoursChanged;

  private:
    void OnTabChanged(int index);
    QTabWidget* tabs_;
    CSettingPage* pages_[5];
    int shown_ = 0;
    bool switching_ = false;
};

// The colour dialog of the colour page, run through the dialog service with
// the toolkit's own custom colours (not the program's CustomColors, which
// belong to the text and edge-colour dialogs). None on Cancel.
std::optional<uint32_t> ChooseDisplayColor(uint32_t initial, QWidget* parent);

// The main frame's 設定 command: fills the pages from the options and `doc`,
// runs the sheet through the dialog service and on OK applies the pages
// (ApplyPages), then `rebuildShortcuts` and `updateAllViews` with the hint.
// A display colour changed while the sheet is open sends `updateAllViews`
// the redraw hint at once. Returns the sheet's result.
struct SheetPorts {
    std::function<void()> reloadEdgeColours;
    std::function<void()> rebuildShortcuts;
    std::function<void(int)> updateAllViews;
};
int OnOptions(PMdoc& doc, QWidget* parent, const SheetPorts& ports);

}  // namespace sheet
