// The output commands of the File menu: the shared file step, the exporters'
// failures, the per-page DXF names, the texture bitmap's restore on cancel,
// printing through the print dialog.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "AppFakes.h"
#include "app/dialogs/ModalDialogs.h"
#include "app/Document.h"
#include "app/ExportCommands.h"
#include "app/settings/ShellOptions.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/model/Material.h"
#include "platform/Services.h"
#include "platform/Strings.h"
#include "support/FakeProgress.h"
#include "support/ModelBuilders.h"
#include "views/DisplayState.h"
#include "views/print/ImageExport.h"
#include "views/print/PrintPageList.h"

namespace {

QString Str(int id) {
    return QString::fromStdString(platform::LoadStr(id));
}

// A current document with an unfolded cube.
struct Developed {
    appfakes::Guard guard;
    QTemporaryDir dir;
    Developed() {
        auto doc = builders::MakeCube(40);
        EXPECT_TRUE(builders::Unfold(*doc));
        doc->path = "/somewhere/cube.obj";
        SetCurrentDocument(std::move(doc));
    }
    ~Developed() { SetCurrentDocument(nullptr); }
    QString Path(const char* name) const { return dir.filePath(name); }
};

TEST(ExportCommands, ExtensionCheckIgnoresCaseAndRefusesOthers) {
    Developed d;
    d.guard.files.answer = d.Path("fig.DXF");
    shell::ExportDxfCommand();
    EXPECT_TRUE(QFile::exists(d.Path("fig.DXF")));
    EXPECT_TRUE(d.guard.messages.shown.isEmpty());

    d.guard.files.answer = d.Path("fig.ps");
    shell::ExportEmfCommand();
    EXPECT_FALSE(QFile::exists(d.Path("fig.ps")));
    ASSERT_EQ(d.guard.messages.shown.size(), 1);
    EXPECT_EQ(d.guard.messages.shown[0], Str(174));
}

TEST(ExportCommands, FailingExporterShows181) {
    Developed d;
    for (auto command : {&shell::ExportEmfCommand, &shell::ExportObjCommand}) {
        d.guard.messages.shown.clear();
        d.guard.files.answer = command == &shell::ExportEmfCommand ? "/nonexistent-dir/x.emf"
                                                                   : "/nonexistent-dir/x.obj";
        command();
        ASSERT_EQ(d.guard.messages.shown.size(), 1);
        EXPECT_EQ(d.guard.messages.shown[0], Str(181));
    }
    d.guard.messages.shown.clear();
    d.guard.files.answer = d.Path("ok.emf");
    shell::ExportEmfCommand();
    EXPECT_TRUE(d.guard.messages.shown.isEmpty());
    EXPECT_GT(QFile(d.Path("ok.emf")).size(), 100);
}

TEST(ExportCommands, DxfPerPageNumbersByPlaceInTheList) {
    Developed d;
    d.guard.files.answer = d.Path("fig.DXF");
    shell::ExportDxfPerPageCommand();
    EXPECT_TRUE(QFile::exists(d.Path("fig_001.dxf")));
    EXPECT_FALSE(QFile::exists(d.Path("fig.DXF")));
    EXPECT_TRUE(d.guard.messages.shown.isEmpty());
}

TEST(ExportCommands, TextureBitmapCancelRestoresMaterialsAndCoordinates) {
    Developed d;
    PMdoc& doc = *CurrentDocument();
    Model3D& model = *doc.model;
    model.materials.push_back(std::make_unique<Material>());
    model.materials.back()->name = "wood";
    ModelHalfEdge* corner = model.objects[0]->faces[0]->corners[0].get();
    corner->u = 0.25;
    corner->v = 0.75;
    model.objects[0]->faces[0]->material = 0;
    model.objects[0]->faces[1]->material = -1;
    // Two development steps and one model step to undo; the file unmodified.
    doc.PushUndoModel();
    doc.PushUndoDevelopment(0);
    doc.PushUndoDevelopment(0);
    const size_t undoDev = doc.undoDevelopment.size(), undoModel = doc.undoModel.size();
    CModelviewerDoc frameDoc;
    frameDoc.SetModifiedFlag(false);
    d.guard.messages.answers = {shell::Answer::Ok};  // the question 258
    // The size dialog is cancelled (the fake rejects every dialog).
    shell::ExportTextureBmpCommand(frameDoc);
    ASSERT_EQ(d.guard.messages.shown.value(0), Str(258));
    ASSERT_EQ(model.materials.size(), 1u);
    EXPECT_EQ(model.materials[0]->name, "wood");
    EXPECT_DOUBLE_EQ(corner->u, 0.25);
    EXPECT_DOUBLE_EQ(corner->v, 0.75);
    EXPECT_EQ(model.objects[0]->faces[1]->material, -1);
    // The undo lists and the modified flag are as they were.
    EXPECT_EQ(doc.undoDevelopment.size(), undoDev);
    EXPECT_EQ(doc.undoModel.size(), undoModel);
    EXPECT_FALSE(frameDoc.IsModified());
}

// Presses OK in the size dialog after typing the given width (the height
// follows).
std::function<int(QDialog&)> SizeAnswer(int width) {
    return [width](QDialog& dlg) {
        auto* size = dynamic_cast<CBmpSizeDialog*>(&dlg);
        if (!size) return int(QDialog::Rejected);
        QLineEdit* field = size->Control<QLineEdit>(1014);
        field->setText(QString::number(width));
        emit field->textEdited(field->text());
        size->accept();
        return size->result();
    };
}

TEST(ExportCommands, ClipboardCopyIsAtMost4096PerSide) {
    Developed d;
    // Typed beyond the largest size: refused with 178, the dialog stays (the
    // fake then cancels it) and nothing is copied.
    QGuiApplication::clipboard()->clear();
    d.guard.dialogs.script = SizeAnswer(9000);
    shell::CopyToClipboardCommand();
    EXPECT_EQ(d.guard.messages.shown, QStringList{Str(178).replace("%d", "4096")});
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
    // The largest width the dialog takes; the height follows in proportion.
    d.guard.dialogs.script = SizeAnswer(4096);
    shell::CopyToClipboardCommand();
    const QImage img = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(img.isNull());
    EXPECT_LE(img.width(), 4096);
    EXPECT_LE(img.height(), 4096);
    EXPECT_GE(img.width(), 4000);
}

TEST(ExportCommands, TextureBitmapReplacesTheMaterials) {
    Developed d;
    Model3D& model = *CurrentDocument()->model;
    model.materials.push_back(std::make_unique<Material>());
    model.materials.push_back(std::make_unique<Material>());
    CModelviewerDoc frameDoc;
    d.guard.messages.answers = {shell::Answer::Ok};
    d.guard.dialogs.script = SizeAnswer(400);
    d.guard.files.answer = d.Path("tex.png");
    shell::ExportTextureBmpCommand(frameDoc);
    EXPECT_EQ(QImageReader(d.Path("tex.png")).size().width(), 400);
    EXPECT_EQ(model.materials.size(), 1u);
    EXPECT_TRUE(frameDoc.IsModified());
    for (auto& f : model.objects[0]->faces) EXPECT_EQ(f->material, 0);
}

TEST(ExportCommands, PrintThroughThePrintDialog) {
    Developed d;
    const QString pdf = d.Path("out.pdf");
    d.guard.dialogs.script = [&](QDialog& dlg) {
        auto* pd = dynamic_cast<QPrintDialog*>(&dlg);
        if (!pd) return int(QDialog::Rejected);
        pd->printer()->setOutputFormat(QPrinter::PdfFormat);
        pd->printer()->setOutputFileName(pdf);
        pd->printer()->setResolution(150);
        pd->printer()->setPageSize(QPageSize(QPageSize::A4));
        pd->printer()->setPageMargins(QMarginsF(0, 0, 0, 0));
        return int(QDialog::Accepted);
    };
    shell::PrintCommand(nullptr, false);
    EXPECT_EQ(d.guard.dialogs.ran.value(0), "Print");
    EXPECT_GT(QFile(pdf).size(), 1000);
}

// The print dialog, the preview and the page set-up start on the document's
// paper and orientation, so an A4 landscape layout prints on an A4
// landscape sheet: no clipping question, nothing shrunk.
TEST(ExportCommands, PrintingStartsOnTheDocumentsPaper) {
    struct Case {
        uint32_t paper;
        bool landscape;
        QPageSize::PageSizeId id;
    };
    for (const Case c : {Case{0, true, QPageSize::A4}, Case{0, false, QPageSize::A4},
                         Case{1, true, QPageSize::A3}}) {
        SCOPED_TRACE(testing::Message() << c.paper << " " << c.landscape);
        Developed d;
        CPaper& paper = CurrentDocument()->settings.paper;
        paper.iPageType = c.paper;
        paper.bLandscape = c.landscape ? 1 : 0;
        const QString pdf = d.Path("out.pdf");
        std::vector<QPageLayout> seen;
        d.guard.dialogs.script = [&](QDialog& dlg) {
            QPrinter* p = nullptr;
            if (auto* pd = dynamic_cast<QPrintDialog*>(&dlg)) p = pd->printer();
            if (auto* ps = dynamic_cast<QPageSetupDialog*>(&dlg)) p = ps->printer();
            if (!p) return int(QDialog::Rejected);
            seen.push_back(p->pageLayout());
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        };
        shell::PrintSetupCommand(nullptr);
        shell::PrintCommand(nullptr, false);
        EXPECT_EQ(d.guard.dialogs.ran, QStringList({"PageSetup", "Print"}));
        ASSERT_EQ(seen.size(), 2u);
        for (const QPageLayout& l : seen) {
            EXPECT_EQ(l.pageSize().id(), c.id);
            EXPECT_EQ(l.orientation(), c.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        }
        EXPECT_TRUE(d.guard.messages.shown.isEmpty());  // no question about the size
        EXPECT_GT(QFile(pdf).size(), 1000);
    }
}

TEST(ExportCommands, PreviewDrivesTheSameLoop) {
    Developed d;
    int pages = -1;
    d.guard.dialogs.script = [&](QDialog& dlg) {
        auto* w = dlg.findChild<QPrintPreviewWidget*>();
        if (!w) return int(QDialog::Rejected);
        w->updatePreview();
        pages = w->pageCount();
        return int(QDialog::Rejected);
    };
    shell::PrintCommand(nullptr, true);
    EXPECT_EQ(d.guard.dialogs.ran.value(0), "PrintPreview");
    PrintPageList list;
    list.Build(*CurrentDocument(), true);
    EXPECT_GE(list.Count(), 1);
    EXPECT_EQ(pages, list.Count());
}

// The first page of a PDF as a grey picture at 100 dpi; null when it cannot
// be rasterised.
QImage FirstPdfPage(const QString& pdf) {
    const QString prefix = pdf + "-page";
    if (QProcess::execute("pdftoppm", {"-r", "100", "-gray", "-png", "-f", "1", "-l", "1", pdf,
                                       prefix}) != 0)
        return {};
    return QImage(prefix + "-1.png");
}

// Pixels darker than `level` (grey, 0 to 255).
int PixelsBelow(const QImage& img, int level) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < level;
    return n;
}

// The fold-angle labels the development view shows reach paper and pictures
// with the display switch: the print, the preview, the figure image, the
// page images and the clipboard copy all carry them when it is on and leave
// them out when it is off.
TEST(ExportCommands, FoldAngleLabelsReachEveryOutput) {
    // Each output of the developed cube as a picture.
    using Output = std::function<QImage(Developed&)>;
    auto printed = [](bool preview) -> Output {
        return [preview](Developed& d) {
            const QString pdf = d.Path(preview ? "preview.pdf" : "print.pdf");
            d.guard.dialogs.script = [&](QDialog& dlg) {
                QPrinter* p = nullptr;
                if (auto* pd = dynamic_cast<QPrintDialog*>(&dlg)) p = pd->printer();
                if (auto* pv = dynamic_cast<QPrintPreviewDialog*>(&dlg)) p = pv->printer();
                if (!p) return int(QDialog::Rejected);
                p->setOutputFormat(QPrinter::PdfFormat);
                p->setOutputFileName(pdf);
                if (!preview) return int(QDialog::Accepted);
                // The preview's own print button draws what the preview shows.
                if (auto* w = dlg.findChild<QPrintPreviewWidget*>()) w->print();
                return int(QDialog::Rejected);
            };
            shell::PrintCommand(nullptr, preview);
            return FirstPdfPage(pdf);
        };
    };
    const struct {
        const char* name;
        Output make;
    } outputs[] = {
        {"print", printed(false)},
        {"preview", printed(true)},
        {"figure image",
         [](Developed& d) {
             d.guard.dialogs.script = SizeAnswer(800);
             d.guard.files.answer = d.Path("figure.png");
             shell::ExportImageCommand();
             return QImage(d.Path("figure.png"));
         }},
        {"page images",
         [](Developed& d) {
             d.guard.dialogs.script = SizeAnswer(900);
             d.guard.messages.answers = {shell::Answer::Ok};  // the question 259
             d.guard.files.answer = d.Path("page.png");
             shell::ExportPageImagesCommand();
             return QImage(d.Path("page_001.png"));
         }},
        {"clipboard",
         [](Developed& d) {
             QGuiApplication::clipboard()->clear();
             d.guard.dialogs.script = SizeAnswer(800);
             shell::CopyToClipboardCommand();
             return QGuiApplication::clipboard()->image();
         }},
    };
    for (const auto& out : outputs) {
        SCOPED_TRACE(out.name);
        int dark[2] = {0, 0}, drawn[2] = {0, 0};
        for (bool angles : {false, true}) {
            Developed d;
            DocSettings& s = CurrentDocument()->settings;
            s.bDrawNumber = 0;
            s.iEdgeNumberFontSize = 10;
            displayState().ShowFoldAngles = angles;
            const QImage img = out.make(d);
            ASSERT_FALSE(img.isNull());
            dark[angles] = PixelsBelow(img, 128);  // the black labels
            drawn[angles] = PixelsBelow(img, 250);
        }
        EXPECT_GT(drawn[0], 1000);  // the figure itself
        // Every fold of the cube's parts labelled "m90" or "v90".
        EXPECT_GT(dark[1] - dark[0], 500) << dark[0] << " " << dark[1];
    }
}

}  // namespace

// The progress windows of the fake factory, noting the application's cursor
// as each is made.
class CursorAtProgress final : public platform::ProgressFactory {
  public:
    explicit CursorAtProgress(fakes::FakeProgressFactory& inner) : inner_(inner) {}
    std::vector<int> shapes;  // -1: no override cursor
    std::unique_ptr<platform::ProgressWindow> Create(const std::string& title, bool smooth,
                                                     bool cancelDisabled) override {
        const QCursor* c = QGuiApplication::overrideCursor();
        shapes.push_back(c ? int(c->shape()) : -1);
        return inner_.Create(title, smooth, cancelDisabled);
    }
    void EnableMainWindow(bool enable) override { inner_.EnableMainWindow(enable); }

  private:
    fakes::FakeProgressFactory& inner_;
};

// A page export that takes a while runs under the wait cursor with the
// progress window; its Cancel stops the export without a word, keeps the
// pages written and drops the page being written.
TEST(ExportCommands, LongPageExportShowsProgressAndCancels) {
    Developed d;
    fakes::ProgressGuard progress;
    CursorAtProgress watch(progress.factory);
    platform::SetProgressFactory(&watch);
    shellOptions().bNoPrintBrankPage = 0;
    CurrentDocument()->pagesAcross = 2;
    CurrentDocument()->pagesDown = 1;
    // 3000 pixels wide: one band per page. Pumps: page 1 at 1 and 2, page 2
    // at 3 and after its band at 4.
    progress.factory.CancelAtPump(4);
    d.guard.dialogs.script = SizeAnswer(3000);
    d.guard.messages.answers = {shell::Answer::Ok};  // the question 259
    d.guard.files.answer = d.Path("page.bmp");
    shell::ExportPageImagesCommand();
    EXPECT_EQ(watch.shapes, std::vector<int>{int(Qt::WaitCursor)});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(d.guard.messages.shown, QStringList{Str(259)});
    EXPECT_EQ(QDir(d.dir.path()).entryList(QDir::Files), QStringList{"page_001.bmp"});
    EXPECT_EQ(QImageReader(d.Path("page_001.bmp")).size().width(), 3000);
    ASSERT_EQ(progress.factory.windows.size(), 1u);
    const fakes::ProgressRecord& rec = progress.factory.last();
    EXPECT_EQ(rec.title, platform::LoadStr(272));
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_EQ(QString::fromStdString(rec.messages[1]), Str(273).replace("%d / %d", "2 / 2"));
    EXPECT_TRUE(progress.factory.mainWindowEnabled);

    // A quick one shows no window, and the cursor is back afterwards.
    progress.factory.script.clear();
    d.guard.dialogs.script = SizeAnswer(300);
    d.guard.messages.answers = {shell::Answer::Ok};
    d.guard.files.answer = d.Path("small.bmp");
    shell::ExportPageImagesCommand();
    EXPECT_EQ(progress.factory.windows.size(), 1u);
    EXPECT_TRUE(QFile::exists(d.Path("small_002.bmp")));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A page too large for the chosen file type is refused in words that name
// the type's limit and the types that hold it, before any file is written.
TEST(ExportCommands, PageTooLargeForTheFileTypeIsRefusedInWords) {
    Developed d;
    d.guard.dialogs.script = SizeAnswer(33000);  // about 33000 x 48000: 4.8 GB as BMP
    d.guard.messages.answers = {shell::Answer::Ok};
    d.guard.files.answer = d.Path("page.bmp");
    shell::ExportPageImagesCommand();
    ASSERT_EQ(d.guard.messages.shown.size(), 2) << d.guard.messages.shown.join("|").toStdString();
    EXPECT_EQ(d.guard.messages.shown[1],
              QString::fromUtf8("この大きさの画像はBMPファイルには保存できません（4GBまで）。\n"
                                "PNGかJPEGのファイルを選んでください。"));
    EXPECT_TRUE(QDir(d.dir.path()).entryList(QDir::Files).isEmpty());
}

// The ink of a picture: how much darker than white it is, summed.
int64_t Ink(const QImage& img) {
    int64_t n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += 255 - qGray(img.pixel(x, y));
    return n;
}

// The line and fill options of the settings reach pictures and paper as they
// reach the development view: each case's option, changed from the common
// start, puts more ink on the figure image (the same settings serve every
// output, as the fold angles above show).
TEST(ExportCommands, LineAndFillOptionsReachThePicture) {
    const auto linesOnly = [] { displayState().FaceColorMode = 1; };
    const auto overflow = [] { displayState().OverflowPaint = true; };
    const auto nothing = [] {};
    const struct {
        const char* name;
        std::function<void()> start, change;
        double more;  // at least this much more ink
    } cases[] = {
        {"lines fully dark", linesOnly, [] { shellOptions().dLineAlphaValue = 1.0; }, 1.5},
        {"overflow painting", nothing, overflow, 1.02},
        {"a deeper overflow band", overflow, [] { shellOptions().iVirtualFlapHeightMM = 4.0; }, 1.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t ink[2] = {0, 0};
        for (bool changed : {false, true}) {
            Developed d;
            displayState().FaceColorMode = 0;  // faces filled, in grey
            for (float& k : CurrentDocument()->model->defaultMaterial.displayColor) k = 0.5f;
            c.start();
            if (changed) c.change();
            d.guard.dialogs.script = SizeAnswer(800);
            d.guard.files.answer = d.Path("figure.png");
            shell::ExportImageCommand();
            const QImage img(d.Path("figure.png"));
            ASSERT_FALSE(img.isNull());
            ink[changed] = Ink(img);
        }
        EXPECT_GT(static_cast<double>(ink[1]), c.more * static_cast<double>(ink[0]))
            << ink[0] << " " << ink[1];
    }
}
