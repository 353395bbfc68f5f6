/*
 * Shows the current model's materials in a list, with a preview and an image size for the selected
 * one, and lets the user load, release or rename. Each row stores its material's address, and
 * SelectedMaterial checks that address against the model before any handler uses it. A selection
 * runs through OnSelectionChanged, which refreshes the controls and then calls Highlight to mark
 * the material in the views. RebuildList resets rows and controls but leaves the highlight alone;
 * RebuildIfStale and hideEvent are what drop it.
 */
#include "app/lists/MaterialListDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHideEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "app/AppStrings.h"
#include "app/Document.h"
#include "app/QtPlatform.h"
#include "app/ShellServices.h"
#include "app/dialogs/ModalDialogs.h"
#include "app/lists/ListLogic.h"
#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "core/document/Document.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "platform/Paths.h"

namespace {

// Item data under this role is the material's address as an integer. It serves as an identity and
// may be stale, so it is compared before it is followed.
constexpr int kPointerRole = Qt::UserRole;
constexpr int kStrImageFilter = 132;
constexpr int kStrPattern = 149;
constexpr int kStrImageSize = 278;
constexpr int kStrNoImage = 279;
constexpr int kStrFileMissing = 176;

Model3D* CurrentModel() {
    PMdoc* d = CurrentDocument();
    return d ? d->model.get() : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ preview

CTextureImgButton::CTextureImgButton(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("1053"));
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter could then press
    // one.
    setAutoDefault(false);
    setMinimumSize(96, 96);
}

void CTextureImgButton::SetMaterial(const Material* m) {
    material_ = m;
    update();
}

void CTextureImgButton::paintEvent(QPaintEvent* e) {
    // Clear sets this null, and the list rebuild relies on it: the preview must not hold a
    // material that the model has dropped.
    if (!material_) {
        QPushButton::paintEvent(e);
        return;
    }
    QPainter p(this);
    const QRect r = rect().adjusted(2, 2, -2, -2);
    const TextureImage* img = material_->sourceImage;
    if (!img || !img->pixels) {
        const float* c = material_->displayColor;
        // Components are fractions from 0 to 1 and the conversion truncates, so 0.5 gives 127.
        p.fillRect(r, QColor(int(c[0] * 255), int(c[1] * 255), int(c[2] * 255)));
        return;
    }
    // The rows are packed: the stride is three bytes a pixel.
    const QImage picture(img->pixels, img->width, img->height, img->width * 3,
                         QImage::Format_RGB888);
    p.drawImage(r, picture);
}

CMaterialListBox::CMaterialListBox(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("1044"));
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// ------------------------------------------------------------------- dialog

CMaterialListDialog::CMaterialListDialog(CModelviewerDoc& doc, QWidget* parent)
    : QDialog(parent, Qt::Tool), doc_(doc) {
    setObjectName(QStringLiteral("MaterialListDialog"));
    setWindowTitle(QStringLiteral("テクスチャの設定"));

    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("テクスチャと色の設定一覧(ダブルクリックで名前変更)"), this));
    auto* grid = new QGridLayout;
    list_ = new CMaterialListBox(this);
    grid->addWidget(list_, 0, 0, 4, 1);
    preview_ = new CTextureImgButton(this);
    grid->addWidget(preview_, 0, 1);
    size_ = new QLineEdit(this);
    size_->setObjectName(QStringLiteral("1030"));
    size_->setReadOnly(true);
    size_->setAlignment(Qt::AlignCenter);
    grid->addWidget(size_, 1, 1);
    auto* load = new QPushButton(QStringLiteral("テクスチャ画像の指定..."), this);
    load->setObjectName(QStringLiteral("1045"));
    load->setAutoDefault(false);
    grid->addWidget(load, 2, 1);
    release_ = new QPushButton(QStringLiteral("テクスチャの解除"), this);
    release_->setObjectName(QStringLiteral("1047"));
    release_->setAutoDefault(false);
    grid->addWidget(release_, 3, 1);
    top->addLayout(grid, 1);
    for (const char* note : {"設定に対応する面の周囲が黄または白で表示されます",
                             "黄： テクスチャの設定ができます",
                             "白： UV座標がないためテクスチャの設定はできません"})
        top->addWidget(new QLabel(QString::fromUtf8(note), this));
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("1"));
    close->setAutoDefault(false);
    top->addWidget(close, 0, Qt::AlignRight);

    connect(list_, &QListWidget::itemSelectionChanged, this,
            &CMaterialListDialog::OnSelectionChanged);
    // The clicked item is not passed on: OnRename works on the selected row.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnRename(); });
    connect(load, &QPushButton::clicked, this, &CMaterialListDialog::OnLoadTexture);
    connect(release_, &QPushButton::clicked, this, &CMaterialListDialog::OnReleaseTexture);
    // Closing only hides the window, so the same dialog can be shown again.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    resize(420, 360);
    // Must come after all the controls exist, since it clears the preview, the size text and the
    // release button.
    RebuildList();
}

Material* CMaterialListDialog::SelectedMaterial() const {
    const QList<QListWidgetItem*> sel = list_->selectedItems();
    if (sel.isEmpty()) return nullptr;
    auto* m = reinterpret_cast<Material*>(sel.front()->data(kPointerRole).value<quintptr>());
    // The stored address is looked up among the current model's materials before it is returned,
    // so a row left over from a replaced model gives null and the handlers stop there.
    return lists::HasMaterial(CurrentModel(), m) ? m : nullptr;
}

void CMaterialListDialog::Highlight(const Material* m) {
    // Stored before the views are told. Their update can lead back into RebuildIfStale, which then
    // sees the new value and does not call Highlight a second time for a null one.
    highlighted_ = m;
    // Without views to mark (the frame is going) there is nobody to tell.
    if (!setHighlight) return;
    setHighlight(m);
    doc_.UpdateAllViews(kHintRedraw);
}

void CMaterialListDialog::RebuildList() {
    {
        // Clearing a selected row would otherwise run OnSelectionChanged in the middle of the
        // rebuild.
        QSignalBlocker block(list_);
        list_->clear();
    }
    // The controls are reset before the model is checked, so without a model the window is left
    // blank and not showing the last material.
    preview_->Clear();
    size_->clear();
    release_->setEnabled(false);
    const Model3D* model = CurrentModel();
    if (!model) return;
    const std::vector<std::string> texts =
        lists::MaterialTexts(*model, shell::Str(kStrPattern).toStdString());
    QSignalBlocker block(list_);
    // Texts and materials are paired by index: the text at i must belong to materials[i].
    for (size_t i = 0; i < texts.size(); ++i) {
        // The data goes in before the item joins the list (see FillRows).
        auto* it = new QListWidgetItem(QString::fromStdString(texts[i]));
        it->setData(kPointerRole, QVariant::fromValue<quintptr>(
                                      reinterpret_cast<quintptr>(model->materials[i].get())));
        list_->addItem(it);
    }
}

void CMaterialListDialog::SelectFirstMaterial() {
    if (list_->count() == 0) return;
    {
        // Setting the current row and selecting it could each signal. With both silenced, the
        // handler runs exactly once through the call below, even if row 0 was selected already.
        QSignalBlocker block(list_);
        list_->setCurrentRow(0);
        list_->item(0)->setSelected(true);
    }
    OnSelectionChanged();
}

void CMaterialListDialog::RebuildIfStale(bool force) {
    const Model3D* model = CurrentModel();
    // The counts are compared first, which keeps the index into the materials in range below.
    // Without a model `same` is false, so the list is emptied.
    bool same = !force && model && static_cast<size_t>(list_->count()) == model->materials.size();
    for (int i = 0; same && i < list_->count(); ++i)
        same = list_->item(i)->data(kPointerRole).value<quintptr>() ==
               reinterpret_cast<quintptr>(model->materials[i].get());
    // Rows A,B,C against a model of A,C differ in count; rows A,B against B,A differ at row 0.
    // Both rebuild. A changed name alone does not, as only addresses are compared.
    if (same) return;
    RebuildList();
    // Follows the rebuild, because Highlight updates the views and that can call this method
    // again. By then the list matches the model and the highlight is null, so the nesting ends.
    if (highlighted_ && (force || !lists::HasMaterial(model, highlighted_))) Highlight(nullptr);
}

void CMaterialListDialog::OnSelectionChanged() {
    const Material* m = SelectedMaterial();
    // With nothing selected, or a stale row, the controls and the highlight stay as they were.
    if (!m) return;
    const TextureImage* img = m->sourceImage;
    release_->setEnabled(img != nullptr);
    size_->setText(img ? shell::Format(kStrImageSize, {QString::number(img->width),
                                                       QString::number(img->height)})
                       : shell::Str(kStrNoImage));
    preview_->SetMaterial(m);
    Highlight(m);
}

void CMaterialListDialog::OnLoadTexture() {
    Material* m = SelectedMaterial();
    if (!m) return;
    const QString last = QString::fromStdString(options().sLastTextureOpenedDir);
    // A remembered folder that no longer exists is replaced by an empty string.
    const QString folder = !last.isEmpty() && QDir(last).exists() ? last : QString();
    const QString path = shell::services().files->GetOpenFileName(
        QString(), folder, shell::Str(kStrImageFilter));
    if (path.isEmpty()) return;
    const std::string file = path.toStdString();
    // A new picture is allocated while the old one still lives, so the
    // material holds another image exactly when the load changed it.
    const TextureImage* before = m->sourceImage;
    {
        // The wait cursor lasts for this block only, so it is gone before a message box can open.
        const shell::WaitCursor wait;
        // Only a regular file is read (a FIFO would block the decoder).
        if (platform::IsRegularFile(file)) m->LoadTextureFile(file, true);
        if (m->sourceImage != before && reloadTextures) reloadTextures();
    }
    if (m->sourceImage == before) {
        // Nothing changed. A file that went away since it was chosen, or a
        // folder or device, gets its message here; the reader has shown
        // why any other file could not be read.
        if (!platform::IsRegularFile(file)) {
            shell::services().messages->Show(shell::Str(kStrFileMissing), shell::Buttons::Ok,
                                             shell::Icon::Warning);
        }
        return;
    }
    // The handler at the end sets this again from the selected material; here it follows the image
    // the load has just left.
    release_->setEnabled(m->sourceImage != nullptr);
    doc_.SetModifiedFlag(true);
    // Only a load that changed the image gets this far, so a cancelled or failed one keeps the old
    // folder. The path /a/b.png is remembered as "/a/".
    options().sLastTextureOpenedDir = (QFileInfo(path).absolutePath() + QLatin1Char('/')).toStdString();
    // The selection itself did not change and sends no signal, so the size, the preview and the
    // views are refreshed by hand.
    OnSelectionChanged();
}

void CMaterialListDialog::OnReleaseTexture() {
    Material* m = SelectedMaterial();
    if (!m) return;
    m->FreeTextureImages();
    doc_.UpdateAllViews(kHintRedraw);
    preview_->update();
    release_->setEnabled(false);
    doc_.SetModifiedFlag(true);
    // Called directly for the same reason as after a load: the row stays selected, but its size
    // text has to be written again.
    OnSelectionChanged();
}

void CMaterialListDialog::OnRename() {
    Material* m = SelectedMaterial();
    if (!m) return;
    CInputObjNameDialog dlg(this);
    dlg.name = QString::fromStdString(m->name);
    // Cancelling, or accepting the same name, leaves the document unmodified. An empty name is
    // accepted like any other.
    if (dlg.DoModal() == QDialog::Accepted && dlg.name.toStdString() != m->name) {
        m->name = dlg.name.toStdString();
        doc_.SetModifiedFlag(true);
    }
    // The item shows the stored name (an unnamed material keeps its
    // pattern text until the next rebuild).
    if (!m->name.empty())
        list_->selectedItems().front()->setText(QString::fromStdString(m->name));
}

// A spontaneous hide comes from the window system, as when the window is minimised; the highlight
// then stays. For other hides it is dropped before the base class handles the event.
void CMaterialListDialog::hideEvent(QHideEvent* e) {
    // However the window goes (its buttons, the close box, the program),
    // no face stays marked.
    if (!e->spontaneous() && highlighted_) Highlight(nullptr);
    QDialog::hideEvent(e);
}
