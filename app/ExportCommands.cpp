/*
 * Carries out the output commands: vector and picture files, the clipboard copy and printing. A
 * command first fetches the current document through DevDoc, or CurrentDocument for the page
 * set-up, then asks for sizes, paths or options, and then hands the document to an exporter or to
 * PrintDevelopment. Message and file dialogs go through the shell services. The page list is one
 * shared object, so the commands that work page by page rebuild it before reading it. The texture
 * export alone changes the document, and puts it back unless the picture was written.
 */
#include "app/ExportCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/Document.h"
#include "app/QtPlatform.h"
#include "app/ShellServices.h"
#include "app/dialogs/ModalDialogs.h"
#include "app/settings/ShellOptions.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/model/Material.h"
#include "core/base/Options.h"
#include "core/base/ProgressWnd.h"
#include "platform/Strings.h"
#include "views/DisplayState.h"
#include "views/export/ExporterDXF.h"
#include "views/export/ExporterEMF.h"
#include "views/export/ExporterEPS.h"
#include "views/export/ExporterOBJ.h"
#include "views/print/ImageExport.h"
#include "views/print/PrintPageList.h"
#include "views/printing/PrintDevelopment.h"

namespace shell {
namespace {

// Texts are looked up by number at the moment of use; the numbers passed to Tell and Str are
// string ids, not error codes.
QString Str(int id) {
    return QString::fromStdString(platform::LoadStr(id));
}

void Tell(int id) {
    services().messages->Show(Str(id), Buttons::Ok, Icon::Warning);
}

// Message 270 with the failure's code; nothing after the user's Cancel.
void TellImageError(ImageError err) {
    if (err == ImageError::kNone || err == ImageError::kCancelled) return;
    // The text holds a printf-style %d, which QString::arg would not fill, so the code is put in
    // by replacing those two characters.
    services().messages->Show(Str(270).replace("%d", QString::number(static_cast<int>(err))),
                              Buttons::Ok, Icon::Warning);
}

// Message 271 when the path's file type cannot hold a w x h picture: said
// before anything is drawn or written.
bool RefuseTooLarge(const QString& path, int w, int h) {
    // An empty text means the picture fits; the caller goes on only when this function returns
    // false.
    const std::string text = TooLargeMessage(path, w, h);
    if (text.empty()) return false;
    services().messages->Show(QString::fromStdString(text), Buttons::Ok, Icon::Warning);
    return true;
}

// Runs an image export of `pixels` pixels in all under the wait cursor, with
// the progress window when it takes long; both are gone again before any
// message is shown.
ImageError RunImageExport(int64_t pixels, const std::function<ImageError(CProgressWnd*)>& run) {
    // Both objects are locals, so they are destroyed when run has returned: first the progress
    // window, then the wait cursor. A caller must therefore show its message from the returned
    // error and not from inside run.
    const WaitCursor wait;
    const std::unique_ptr<CProgressWnd> progress = ImageExportProgress(pixels);
    return run(progress.get());
}

// Gives null when no document is open and also when the open one has no development yet. The
// commands treat both alike and end without a message.
PMdoc* DevDoc() {
    PMdoc* d = CurrentDocument();
    return d && d->development ? d : nullptr;
}

// Only the last extension is dropped, so a document "fox.v2.kvx" proposes "fox.v2" as the file
// name. Without a document the proposal is empty.
QString DocFileTitle() {
    const PMdoc* d = CurrentDocument();
    return d ? QFileInfo(QString::fromStdString(d->path)).completeBaseName() : QString();
}

// Collected anew at each call from three sources, the core options, the shell options and the
// display switches, so a change made between two outputs is seen by the second one.
RenderSettings ShellRenderSettings() {
    RenderSettings rs;
    const ShellOptions& so = shellOptions();
    // Paper and pictures follow the same options and display switches as
    // the development view (fold angles, overflow painting, line darkness).
    rs.connectOutlineEdges = so.bConnectOutlineEdgesWhenOutput != 0;
    rs.textureSmooth = options().bTextureSmooth != 0;
    rs.useMipmapForPrint = so.bUseMIPMAPforPrint != 0;
    rs.lineWidthId = so.iLineWidthID;
    rs.lineAlpha = so.dLineAlphaValue;
    rs.virtualFlapHeightMM = so.iVirtualFlapHeightMM;
    rs.paintFlapWithNeighbour = so.bPaintFlapWithNeighboringFaceInsteadOfOffsetFill != 0;
    const DisplayState& ds = displayState();
    rs.faceDisplayMode = ds.FaceColorMode;
    rs.overflowPaint = ds.OverflowPaint;
    rs.showFoldAngles = ds.ShowFoldAngles;
    return rs;
}

// The EPS options of the last OK, for this run of the program.
EpsOptions& LastEpsOptions() {
    static EpsOptions o;
    return o;
}

// The pixel size of a picture: the proposal, changed by the user.
bool AskBitmapSize(int& w, int& h, int largest, int bx, int by, bool perPage) {
    // The results are written to w and h only after OK; on false they keep the caller's values.
    PMdoc* d = DevDoc();
    if (!d) return false;
    double ew, eh;
    if (perPage) {
        // A page picture covers the paper inside its margins, each margin counted on both sides:
        // 210 x 297 mm paper with margins of 10 gives 190 x 277 mm.
        const CPaper& p = d->settings.paper;
        ew = p.GetWidth() - 2.0 * p.dPageMarginSide;
        eh = p.GetHeight() - 2.0 * p.dPageMarginTop;
    } else {
        // The other pictures cover the extent of the drawn figure. It is measured with the same
        // render settings that the drawing uses, since these can change what is painted.
        const DevRect e = ImageExtent(*d, ShellRenderSettings());
        ew = e.w;
        eh = e.h;
    }
    const BitmapSizeProposal p = ProposeBitmapSize(ew, eh, largest, bx, by);
    CBmpSizeDialog dlg(DialogParent());
    dlg.widthText = QString::number(p.width);
    dlg.heightText = QString::number(p.height);
    dlg.resolutionText = QString::number(p.dpi);
    dlg.border = bx;
    dlg.ratio = 1.0 / p.ratio;
    // The width in points, from millimetres at 72 to the inch and cut to a whole number: 190 mm
    // gives 190 / 25.4 * 72 = 538.58, so 538.
    dlg.refWidth = static_cast<int>(ew / 25.4 * 72.0);
    dlg.largest = largest;
    if (dlg.DoModal() != QDialog::Accepted) return false;
    w = dlg.width;
    h = dlg.height;
    return true;
}

QString AskImagePath() {
    QString filter;
    for (const char* f : {"BMP", "JPEG", "PNG", "TIFF"}) {
        const QString lower = QString::fromLatin1(f).toLower();
        // One "label|pattern|" pair for each format, such as "(*.png)|*.png|". The bar added after
        // the loop makes the double bar that ends the list.
        filter += QString::fromLatin1(f) + " " + Str(257) + " (*." + lower + ")|*." + lower + "|";
    }
    filter += "|";
    return services().files->GetSaveFileName(QString(), DocFileTitle(), filter, "bmp");
}

}  // namespace

QString AskExportPath(const char* formatWord, const char* extension) {
    const QString ext = QString::fromLatin1(extension);
    const QString filter =
        QString::fromLatin1(formatWord) + Str(257) + "(*." + ext + ")|*." + ext + "||";
    const QString path = services().files->GetSaveFileName(QString(), DocFileTitle(), filter, ext);
    if (path.isEmpty()) return {};
    // Only the last extension counts and its case does not: "fox.EPS" passes for eps, while
    // "fox.eps.txt" is refused with string 174. Callers see the same empty path as after Cancel
    // and need no message of their own.
    if (QFileInfo(path).suffix().compare(ext, Qt::CaseInsensitive) != 0) {
        Tell(174);
        return {};
    }
    return path;
}

void ExportEpsCommand() {
    PMdoc* d = DevDoc();
    if (!d) return;
    const QString path = AskExportPath("EPS ", "eps");
    if (path.isEmpty()) return;
    // A reference, so the assignments after OK are remembered for the next export. A cancelled
    // dialog returns before them and leaves the earlier choice in place.
    EpsOptions& o = LastEpsOptions();
    CExportEPSDialog dlg(DialogParent());
    dlg.noFaceFill = o.noFaceFill ? 1 : 0;
    dlg.noFlapFill = o.noFlapFill ? 1 : 0;
    if (dlg.DoModal() != QDialog::Accepted) return;
    o.noFaceFill = dlg.noFaceFill != 0;
    o.noFlapFill = dlg.noFlapFill != 0;
    // The face colour mode follows the display at each export. It goes into a copy so that it does
    // not become part of the remembered options.
    EpsOptions run = o;
    run.faceColorMode = displayState().FaceColorMode;
    if (ExportEPS(path.toStdString(), *d, run) != 0) Tell(181);
}

void ExportDxfCommand() {
    PMdoc* d = DevDoc();
    if (!d) return;
    const QString path = AskExportPath("DXF ", "dxf");
    if (path.isEmpty()) return;
    ExporterDXF dxf(path.toStdString(), *d);
    if (dxf.Export() != 0) Tell(181);
}

void ExportDxfPerPageCommand() {
    PMdoc* d = DevDoc();
    if (!d) return;
    const QString path = AskExportPath("DXF ", "dxf");
    if (path.isEmpty()) return;
    PrintPageList& pages = ThePrintPageList();
    // The list may still hold the pages of an earlier print or export, so it is built again from
    // this document before its count is read.
    pages.Build(*d, shellOptions().bNoPrintBrankPage != 0);
    const CPaper& paper = d->settings.paper;
    // The size of one page's printable area, which is also the step from one page to the next in
    // the development.
    const double w = paper.GetWidth() - 2.0 * paper.dPageMarginSide;
    const double h = paper.GetHeight() - 2.0 * paper.dPageMarginTop;
    const QFileInfo fi(path);
    // Pages are numbered from 1 in list order, and the file number is this index, not the page's
    // column or row, so the numbers run without gaps.
    for (int i = 1; i <= pages.Count(); ++i) {
        const PrintPage pg = pages.Get(i);
        // Page 7 of "fox.DXF" becomes "fox_007.dxf" in the same folder. Three digits are the least
        // width, so page 1000 is written in full.
        const QString name = fi.path() + "/" + fi.completeBaseName() +
                             QString("_%1.").arg(i, 3, 10, QChar('0')) + fi.suffix().toLower();
        ExporterDXF dxf(name.toStdString(), *d);
        // Column and row count from 0 here: with pages of 190 x 277 mm, column 1 and row 0 clip to
        // x 190 to 380 and y 0 to 277.
        const double x0 = pg.column * w, y0 = pg.row * h;
        dxf.SetClipRect(x0, x0 + w, y0, y0 + h);
        // The first failure ends the run with one message; the files of the pages before it stay
        // on disk.
        if (dxf.Export() != 0) {
            Tell(181);
            return;
        }
    }
}

void ExportEmfCommand() {
    PMdoc* d = DevDoc();
    if (!d) return;
    const QString path = AskExportPath("EMF ", "emf");
    if (path.isEmpty()) return;
    if (ExportEMF(path.toStdString(), *d, shellOptions().iLineWidthID) != 0) Tell(181);
}

void ExportObjCommand() {
    PMdoc* d = DevDoc();
    if (!d) return;
    const QString path = AskExportPath("Wavefront OBJ ", "obj");
    if (path.isEmpty()) return;
    if (ExportOBJ(path.toStdString(), *d) != 0) Tell(181);
}

void ExportImageCommand() {
    PMdoc* d = DevDoc();
    if (!d) return;
    int w = 0, h = 0;
    if (!AskBitmapSize(w, h, 50000, 0, 0, false)) return;
    const QString path = AskImagePath();
    if (path.isEmpty()) return;
    // The size decides how many files are needed, so it is asked before this point. A grid of 2 x
    // 3 makes six files, and the user is told before the work starts.
    const QSize grid = ImageTileGrid(w, h);
    if (grid.width() * grid.height() > 1)
        services().messages->Show(
            QString::fromUtf8("展開図の画像は %1 x %2 のファイルに分割して保存されます.")
                .arg(grid.width())
                .arg(grid.height()),
            Buttons::Ok, Icon::Information);
    // The product is taken in 64 bits: 50000 x 50000 is 2,500,000,000 pixels, more than a 32-bit
    // int can hold.
    TellImageError(RunImageExport(int64_t{w} * h, [&](CProgressWnd* progress) {
        return ExportLayoutImage(*d, w, h, 5, 5, path, ShellRenderSettings(), {}, progress);
    }));
}

void ExportPageImagesCommand() {
    PMdoc* d = DevDoc();
    if (!d) return;
    int w = 0, h = 0;
    if (!AskBitmapSize(w, h, 50000, 0, 0, true)) return;
    if (services().messages->Show(Str(259), Buttons::OkCancel, Icon::Information) != Answer::Ok)
        return;
    const QString path = AskImagePath();
    if (path.isEmpty() || RefuseTooLarge(path, w, h)) return;
    // The test looks at the numbered name of page 1, not at the chosen path itself. Any answer but
    // Yes ends the command before the page list is built.
    if (QFileInfo::exists(PageFileName(path, 1)) &&
        services().messages->Show(Str(280), Buttons::YesNo, Icon::Question) != Answer::Yes)
        return;
    PrintPageList& pages = ThePrintPageList();
    pages.Build(*d, shellOptions().bNoPrintBrankPage != 0);
    // The progress covers the whole series: four pages of 2480 x 3508 count as 34,799,360 pixels.
    TellImageError(RunImageExport(int64_t{w} * h * pages.Count(), [&](CProgressWnd* progress) {
        return ExportPageImages(*d, pages, w, h, path, ShellRenderSettings(), 0, progress);
    }));
}

void CopyToClipboardCommand() {
    PMdoc* d = DevDoc();
    if (!d) return;
    int w = 0, h = 0;
    if (!AskBitmapSize(w, h, kClipboardLargest, 5, 5, false)) return;
    const QImage img = RenderClipboardImage(*d, w, h, ShellRenderSettings());
    // A null image is how the renderer reports failure; it carries no code, so it is told as out
    // of memory.
    if (img.isNull()) {
        TellImageError(ImageError::kOutOfMemory);
        return;
    }
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) {
        Tell(180);
        return;
    }
    cb->setImage(img);
}

void ExportTextureBmpCommand(CModelviewerDoc& doc) {
    PMdoc* d = DevDoc();
    if (!d || !d->model) return;
    // Nothing in the document has been touched up to this answer, so leaving here needs no
    // restore.
    if (services().messages->Show(Str(258), Buttons::OkCancel, Icon::Information) != Answer::Ok)
        return;
    Model3D& model = *d->model;
    // What the reset replaces, so that a cancelled or failed export can put
    // it back.
    struct CornerUV {
        ModelHalfEdge* c;
        double u, v;
    };
    // The saved entries point straight at the model's corners and faces. They stay valid only as
    // long as nothing adds or removes faces or corners before restore has run.
    std::vector<CornerUV> uvs;
    std::vector<std::pair<ModelFace*, int>> faceMaterials;
    for (auto& obj : model.objects)
        for (auto& f : obj->faces) {
            faceMaterials.push_back({f.get(), f->material});
            for (auto& c : f->corners) uvs.push_back({c.get(), c->u, c->v});
        }
    // The old materials are moved, not copied, so this vector owns them from here on. Restore
    // hands them back; after a successful export they are freed when the function returns.
    std::vector<std::unique_ptr<Material>> oldMaterials = std::move(model.materials);
    model.materials.clear();
    // The undo lists and the modified flag go back too: a cancelled export
    // leaves the document as it found it.
    const bool wasModified = doc.IsModified();
    DevelopmentUndoList undoDev = std::move(d->undoDevelopment);
    DevelopmentUndoList redoDev = std::move(d->redoDevelopment);
    ModelUndoList undoModel = std::move(d->undoModel);
    ModelUndoList redoModel = std::move(d->redoModel);

    // The coordinates are taken from the development before the picture is drawn, so that the
    // written picture and the model's texture coordinates belong together.
    SetTextureCoordsFromDevelopment(model, d->development.get(), false);
    d->ClearUndoDevelopment();
    d->ClearUndoModel();
    d->redoModel.clear();
    d->PushUndoDevelopment(0);
    model.materials.push_back(std::make_unique<Material>());
    doc.SetModifiedFlag(true);
    // The views are told now because dialogs follow, and they would otherwise go on showing the
    // replaced materials behind them.
    doc.UpdateAllViews(0);

    // May run only once, since it moves the saved lists out; each caller returns straight after
    // it. The data goes back first, then the modified flag, and the views are told last so that
    // they draw the restored state.
    auto restore = [&] {
        model.materials = std::move(oldMaterials);
        for (const CornerUV& s : uvs) s.c->u = s.u, s.c->v = s.v;
        for (auto [f, m] : faceMaterials) f->material = m;
        d->undoDevelopment = std::move(undoDev);
        d->redoDevelopment = std::move(redoDev);
        d->undoModel = std::move(undoModel);
        d->redoModel = std::move(redoModel);
        doc.SetModifiedFlag(wasModified);
        doc.UpdateAllViews(0);
    };
    int w = 0, h = 0;
    if (!AskBitmapSize(w, h, 50000, 0, 0, false)) return restore();
    const QString path = AskImagePath();
    if (path.isEmpty() || RefuseTooLarge(path, w, h)) return restore();
    const ImageError err = RunImageExport(int64_t{w} * h, [&](CProgressWnd* progress) {
        return ExportFigureImage(*d, w, h, 0, 0, path, ShellRenderSettings(), progress);
    });
    // A cancelled run comes through here too: TellImageError stays silent for it, but the document
    // still has to be put back. On success the new coordinates, the new material and the modified
    // flag remain.
    if (err != ImageError::kNone) {
        TellImageError(err);
        return restore();
    }
}

// The printer the page set-up chose: its name stays for the next prints of
// the session. Made once and kept to the end, as the print dialogs expect.
QPrinter& SessionPrinter() {
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

void StartOnDocumentPaper(QPrinter& printer, const CPaper& paper) {
    // The document measures its paper as laid out; the printer takes the
    // sheet upright and the orientation apart.
    const bool landscape = paper.bLandscape != 0;
    const double w = paper.GetWidth(), h = paper.GetHeight();
    // A landscape sheet laid out as 297 x 210 is passed as 210 x 297 with the landscape
    // orientation. Passing the laid-out size together with that orientation would turn the sheet
    // twice.
    const QSizeF upright = landscape ? QSizeF(h, w) : QSizeF(w, h);
    printer.setPageSize(
        QPageSize(upright, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void PrintSetupCommand(QWidget* parent) {
    QPrinter& printer = SessionPrinter();
    // Needs only a document, not a development. Without one the printer keeps the paper it had,
    // and the dialog still opens.
    if (const PMdoc* d = CurrentDocument()) StartOnDocumentPaper(printer, d->settings.paper);
    QPageSetupDialog dlg(&printer, parent);
    dlg.setObjectName("PageSetup");
    services().dialogs->Exec(dlg);
}

void PrintCommand(QWidget* parent, bool preview) {
    PMdoc* d = DevDoc();
    if (!d) return;
    PrintPageList& pages = ThePrintPageList();
    pages.Build(*d, shellOptions().bNoPrintBrankPage != 0);
    const ShellOptions& so = shellOptions();
    PrintOptions opt;
    opt.lineAlpha = so.bLineAlpha != 0;
    opt.resolutionId = so.iResolutionID;
    opt.registrationMarks = so.bPrintTombo != 0;
    opt.pageNumbers = so.bPrintPageNumber != 0;
    opt.lineWidthId = so.iLineWidthID;
    opt.render = ShellRenderSettings();
    // Lets PrintDevelopment put a yes-or-no question by its string id without knowing the message
    // service; only Yes counts as true.
    auto ask = [](int id) {
        return services().messages->Show(Str(id), Buttons::YesNo, Icon::Question) == Answer::Yes;
    };
    // Each print gets a printer of its own and takes over just the name from the session's
    // printer, so copies or page ranges chosen for one print do not carry over to the next.
    QPrinter printer(QPrinter::HighResolution);
    if (!SessionPrinter().printerName().isEmpty())
        printer.setPrinterName(SessionPrinter().printerName());
    // The sheet is set after the name, so that it applies to the printer that will really be used.
    StartOnDocumentPaper(printer, d->settings.paper);
    // With an empty page list the range is still 1 to 1, because the range must not end before it
    // begins.
    printer.setFromTo(1, std::max(1, pages.Count()));
    if (preview) {
        opt.preview = true;
        QPrintPreviewDialog dlg(&printer, parent);
        dlg.setObjectName("PrintPreview");
        // The preview can ask for its pages more than once, and each request draws them all again.
        // The captures are references to locals, which is sound because the dialog runs and ends
        // inside this function.
        QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter* p) {
            if (QWidget* w = parent) {
                opt.screenDpiX = w->logicalDpiX();
                opt.screenDpiY = w->logicalDpiY();
            }
            PrintDevelopment(*p, *d, pages, opt, ask);
        });
        services().dialogs->Exec(dlg);
        return;
    }
    QPrintDialog dlg(&printer, parent);
    dlg.setObjectName("Print");
    dlg.setMinMax(1, std::max(1, pages.Count()));
    if (services().dialogs->Exec(dlg) != QDialog::Accepted) return;
    PrintDevelopment(printer, *d, pages, opt, ask);
}

// The document and the parent window must outlive the table's handlers, which keep a reference and
// a pointer to them. The other handlers capture nothing and look up the current document when they
// run.
void InstallExportCommands(CommandTable& table, CModelviewerDoc& doc, QWidget* parent) {
    table.SetHandler(cmd::kExportEps, [] { ExportEpsCommand(); });
    table.SetHandler(cmd::kExportDxf, [] { ExportDxfCommand(); });
    table.SetHandler(cmd::kExportDxfPerPage, [] { ExportDxfPerPageCommand(); });
    table.SetHandler(cmd::kExportEmf, [] { ExportEmfCommand(); });
    table.SetHandler(cmd::kExportObj, [] { ExportObjCommand(); });
    table.SetHandler(cmd::kExportImage, [] { ExportImageCommand(); });
    table.SetHandler(cmd::kExportPageImages, [] { ExportPageImagesCommand(); });
    table.SetHandler(cmd::kCopy, [] { CopyToClipboardCommand(); });
    table.SetHandler(cmd::kExportTextureBmp, [&doc] { ExportTextureBmpCommand(doc); });
    table.SetHandler(cmd::kFilePrint, [parent] { PrintCommand(parent, false); });
    table.SetHandler(cmd::kFilePrintPreview, [parent] { PrintCommand(parent, true); });
    table.SetHandler(cmd::kFilePrintSetup, [parent] { PrintSetupCommand(parent); });
}

}  // namespace shell
