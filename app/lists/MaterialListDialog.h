#pragma once
// The texture settings window (dialog 103 "テクスチャの設定"): the model's
// materials, each with its texture's size and a preview; a texture is loaded
// from a file or released, a material renamed by a double click. The
// selected material is highlighted in both views while the window shows.
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <functional>

class CModelviewerDoc;
class Material;
class QLineEdit;

// The preview: the material's picture stretched into the button, its
// display colour when it has none, the plain button without a material.
class CTextureImgButton : public QPushButton {
  public:
    explicit CTextureImgButton(QWidget* parent = nullptr);
    void SetMaterial(const Material* m);
    void Clear() { SetMaterial(nullptr); }
    const Material* material() const { return material_; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    const Material* material_ = nullptr;
};

// Single selection; double clicks go to the dialog.
class CMaterialListBox : public QListWidget {
  public:
    explicit CMaterialListBox(QWidget* parent);
};

class CMaterialListDialog : public QDialog {
  public:
    CMaterialListDialog(CModelviewerDoc& doc, QWidget* parent);

    // The material both views mark (null: none); the views hear hint 0.
    // Without it nothing is marked or told.
    std::function<void(const Material*)> setHighlight;
    // The 3D view uploads textures it has not uploaded yet.
    std::function<void()> reloadTextures;

    // Refills the list from the model's materials; nothing is selected.
    void RebuildList();
    // Selects the first material and shows it (with at least one).
    void SelectFirstMaterial();
    // Rebuilds when the model no longer holds exactly the listed materials
    // (an export that replaced them), or always with `force` (a new
    // document, whose materials may sit where the old ones were); a
    // highlight on a material that went is dropped.
    void RebuildIfStale(bool force = false);

    CMaterialListBox* list() const { return list_; }
    QPushButton* releaseButton() const { return release_; }
    QLineEdit* sizeText() const { return size_; }
    CTextureImgButton* preview() const { return preview_; }
    // The material of the selected row, when it is still the model's.
    Material* SelectedMaterial() const;

    // What the controls do.
    void OnSelectionChanged();
    void OnLoadTexture();
    void OnReleaseTexture();
    void OnRename();

  protected:
    void hideEvent(QHideEvent* e) override;

  private:
    void Highlight(const Material* m);

    CModelviewerDoc& doc_;
    QPushButton* release_ = nullptr;
    CTextureImgButton* preview_ = nullptr;
    CMaterialListBox* list_ = nullptr;
    QLineEdit* size_ = nullptr;
    const Material* highlighted_ = nullptr;
};
