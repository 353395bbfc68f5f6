// The image commands through the command table: paste from the file dialog,
// the properties dialog and delete, with the development view replaced by a
// tool context on the current document. Each ends with one undo entry.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>

#include "AppFakes.h"
#include "app/CommandDefs.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/DevImageCommands.h"
#include "app/DevViewCommands.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/Selection.h"
#include "support/ModelBuilders.h"
#include "views/development/DevViewCore.h"
#include "views/development/tools/ToolContext.h"

namespace {

using namespace shell::imagecmd;

// The lambdas handed to the table capture `this`, so a Fixture must stay where it was built: a
// copy would still count into the first one. `guard` is declared first and so is destroyed last,
// after the table and the view.
struct Fixture {
    appfakes::Guard guard;
    CommandTable table;
    DevViewCore view;
    int modified = 0, textures = 0, pickResets = 0;

    Fixture() {
        // The commands act through the development view, which the fake stands for.
        shell::CommandQueries queries;
        // Always true here, so whether a command is enabled depends only on the document and its
        // selection.
        queries.devViewPresent = [] { return true; };
        shell::DefineCommands(table, queries);
        shell::DevImagePorts ports;
        // Stands in for the view's edit wrapper: each call gets a fresh context. The document is
        // looked up when the command runs, not when the port is installed, so Unfolded() can set a
        // new one afterwards.
        ports.runEdit = [this](const std::function<void(ToolContext&)>& edit) {
            ToolContext ctx;
            ctx.doc = CurrentDocument();
            ctx.view = &view;
            ctx.setModified = [this] { ++modified; };
            ctx.updateAllViews = [](int) {};
            edit(ctx);
        };
        ports.createTexture = [this](Material&) { ++textures; };
        ports.resetPicks = [this] { ++pickResets; };
        shell::InstallDevImageCommands(table, ports);
    }
    // Makes an unfolded cube the current document and restarts its undo list from one pushed
    // state, so later growth comes from the commands alone. The view is sized to 800 x 600, which
    // the paste test relies on to find the centre of the window.
    PMdoc& Unfolded() {
        SetCurrentDocument(builders::MakeCube());
        PMdoc& d = *CurrentDocument();
        EXPECT_TRUE(builders::Unfold(d));
        d.undoDevelopment.clear();
        d.PushUndoDevelopment(0);
        view.Resize(d, 800, 600);
        return d;
    }
    // Writes a plain red PNG of w x h pixels and returns its path. The file name is fixed, so a
    // second call in the same fixture overwrites the first picture.
    QString Picture(int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString path = guard.config.filePath(QStringLiteral("pic.png"));
        EXPECT_TRUE(img.save(path));
        return path;
    }
};

// A command whose handler would do nothing is greyed rather than enabled:
// pasting needs a development.
TEST(DevImageCommands, PasteIsEnabledWithADevelopment) {
    Fixture f;
    f.table.UpdateAll();
    EXPECT_FALSE(f.table.action(cmd::kPasteImage)->isEnabled());
    f.Unfolded();
    // The action keeps its enabled flag from the last UpdateAll, so it has to be evaluated again
    // after the document changes.
    f.table.UpdateAll();
    EXPECT_TRUE(f.table.action(cmd::kPasteImage)->isEnabled());
}

TEST(DevImageCommands, PasteTakesTheChosenFileAtSeventyTwoDpi) {
    Fixture f;
    PMdoc& d = f.Unfolded();
    const size_t undos = d.undoDevelopment.size();
    // An empty file name is how the fake file dialog says Cancel: no image and no undo entry may
    // result.
    f.guard.files.answer.clear();
    f.table.Execute(cmd::kPasteImage);
    EXPECT_TRUE(d.development->imagesAbove.empty()) << "cancelled";
    EXPECT_EQ(d.undoDevelopment.size(), undos);

    // 144 pixels / 72 dpi * 25.4 = 50.8 mm wide, and 72 pixels give 25.4 mm high.
    f.guard.files.answer = f.Picture(144, 72);
    f.table.Execute(cmd::kPasteImage);
    ASSERT_EQ(d.development->imagesAbove.size(), 1u);
    const DevRect& b = d.development->imagesAbove[0]->bounds;
    EXPECT_NEAR(b.w, 50.8, 1e-9);  // two inches
    EXPECT_NEAR(b.h, 25.4, 1e-9);
    // Centred on the window.
    const Point2D a = f.view.ScreenToLayout(d, 0, 0), c = f.view.ScreenToLayout(d, 800, 600);
    EXPECT_NEAR(b.x + b.w / 2, (a.x + c.x) / 2, 1e-9);
    EXPECT_NEAR(b.y + b.h / 2, (a.y + c.y) / 2, 1e-9);
    // The counters cover both runs, so 1 also shows that the cancelled paste made no texture and
    // did not mark the document.
    EXPECT_EQ(f.textures, 1);
    EXPECT_EQ(f.modified, 1);
    EXPECT_EQ(d.undoDevelopment.size(), undos + 1);
    EXPECT_TRUE(f.guard.messages.shown.isEmpty());
}

TEST(DevImageCommands, PropertiesShowThePictureAndSetTheSize) {
    Fixture f;
    PMdoc& d = f.Unfolded();
    f.guard.files.answer = f.Picture(200, 100);
    f.table.Execute(cmd::kPasteImage);
    ASSERT_EQ(d.development->imagesAbove.size(), 1u);
    TKimage* img = d.development->imagesAbove[0].get();
    // A copy, not a reference: it must keep the old position and size after the dialog changes the
    // image.
    const DevRect at = img->bounds;
    SelectOnly(d.selection, img, false);
    f.table.UpdateAll();
    const size_t undos = d.undoDevelopment.size();

    QStringList shown;
    bool keep = false;
    int answer = QDialog::Rejected;
    // One script serves both runs: it captures `answer` by reference, so changing that variable
    // turns Cancel into OK. The fields are read before the new sizes are typed over them.
    f.guard.dialogs.script = [&](QDialog& dlg) {
        for (const char* id : {"1016", "1017"})
            shown << dlg.findChild<QLineEdit*>(QLatin1String(id))->text();
        keep = dlg.findChild<QCheckBox*>(QStringLiteral("1091"))->isChecked();
        dlg.findChild<QLineEdit*>(QStringLiteral("1014"))->setText(QStringLiteral("30"));
        dlg.findChild<QLineEdit*>(QStringLiteral("1015"))->setText(QStringLiteral("40"));
        if (answer == QDialog::Rejected) return answer;
        dlg.accept();
        return dlg.result();
    };
    f.table.Execute(kProperties);
    // These two fields show the picture's pixels, not its placed size.
    EXPECT_EQ(shown, (QStringList{"200", "100"}));
    EXPECT_TRUE(keep);
    EXPECT_EQ(img->bounds.w, at.w) << "cancelled";
    EXPECT_EQ(d.undoDevelopment.size(), undos);

    answer = QDialog::Accepted;
    f.table.Execute(kProperties);
    EXPECT_EQ(img->bounds.x, at.x);
    EXPECT_EQ(img->bounds.y, at.y);
    // 30 x 40 is taken although the picture is 2:1 and the aspect box is ticked: setText sends no
    // textEdited, so neither field recalculates the other.
    EXPECT_EQ(img->bounds.w, 30);
    EXPECT_EQ(img->bounds.h, 40);
    EXPECT_EQ(d.undoDevelopment.size(), undos + 1);
}

TEST(DevImageCommands, TheImageMenuOffersEnabledCommandsThatAct) {
    Fixture f;
    PMdoc& d = f.Unfolded();
    DevFigure& fig = *d.development;
    // Two images are needed so that kUp has a place to move the first one to.
    for (int i = 0; i < 2; ++i) fig.imagesAbove.push_back(std::make_unique<TKimage>());
    TKimage* first = fig.imagesAbove[0].get();
    SelectOnly(d.selection, first, false);
    QWidget parent;
    QMenu* menu = shell::BuildDevContextMenu(139, f.table, &d, &parent);
    int items = 0;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        ++items;
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    }
    EXPECT_EQ(items, 7);

    const size_t undos = d.undoDevelopment.size();
    f.table.Execute(kUp);
    EXPECT_EQ(fig.imagesAbove[1].get(), first);
    // The three commands follow the same selected image: from index 0 to 1, then into the list
    // below the parts, then out of the figure. Each relies on the selection surviving the one
    // before.
    f.table.Execute(kBelowParts);
    ASSERT_EQ(fig.imagesBelow.size(), 1u);
    f.table.Execute(kDelete);
    EXPECT_TRUE(fig.imagesBelow.empty());
    // The selection must let go of the deleted image, or it would still refer to an element the
    // figure no longer holds.
    EXPECT_TRUE(d.selection.empty());
    // Of the three commands only the delete resets the picks, while each of them adds an undo
    // entry and marks the document.
    EXPECT_EQ(f.pickResets, 1);
    EXPECT_EQ(d.undoDevelopment.size(), undos + 3);
    EXPECT_EQ(f.modified, 3);
}

}  // namespace
