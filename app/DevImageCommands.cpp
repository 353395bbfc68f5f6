/*
 * Gives the paste, order, properties and delete commands of placed images their handlers. Each
 * handler is an edit function wrapped so that it runs through ports.runEdit, which supplies the
 * ToolContext the image operations work on. The second installer builds those ports from a
 * function that returns the development view and passes them to the first. The commands must
 * already be in the table, since SetHandler ignores unknown numbers.
 */
#include "app/DevImageCommands.h"

#include <QDialog>

#include "app/AppStrings.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/ShellServices.h"
#include "app/dialogs/ModalDialogs.h"
#include "views/development/tools/ImageOps.h"
#include "views/development/tools/ToolContext.h"
#include "views/development/widget/DevelopmentView.h"

namespace shell {
namespace {

// String table: the picture files the paste offers.
constexpr int kStrImageFiles = 132;

// A cancelled dialog yields an empty path, which becomes an empty string for the paste to see.
std::string ChooseImageFile() {
    const QString path =
        services().files->GetOpenFileName(QString(), QString(), Str(kStrImageFiles));
    return path.isEmpty() ? std::string() : path.toStdString();
}

// Fills the dialog from the image's present values. Only the placed width and height are read back
// on acceptance; a change to the keepAspect field is not carried over.
void EditImageProperties(ToolContext& ctx) {
    TKimage* img = SelectedImage(ctx);
    if (!img) return;
    const ImageProperties p = PropertiesOf(*img);
    CImageSizeDialog dlg(DialogParent());
    dlg.pixelWidth = p.pixelW;
    dlg.pixelHeight = p.pixelH;
    dlg.placedWidth = p.w;
    dlg.placedHeight = p.h;
    dlg.keepAspect = p.keepAspect ? 1 : 0;
    if (dlg.DoModal() != QDialog::Accepted) return;
    RunImageResize(ctx, dlg.placedWidth, dlg.placedHeight);
}

}  // namespace

void InstallDevImageCommands(CommandTable& table, DevImagePorts ports) {
    // Wraps an edit as a table handler. Ports and edit are captured by value because the handler
    // outlives this call; with an empty runEdit the command does nothing.
    auto run = [ports](std::function<void(ToolContext&)> edit) {
        return [ports, edit = std::move(edit)] {
            if (ports.runEdit) ports.runEdit(edit);
        };
    };
    table.SetHandler(cmd::kPasteImage, run([ports](ToolContext& ctx) {
                         ImagePastePorts p;
                         p.chooseFile = ChooseImageFile;
                         p.createTexture = ports.createTexture;
                         p.resetPicks = ports.resetPicks;
                         PasteImage(ctx, p);
                     }));
    const struct {
        int id;
        ImageOrder how;
    } orders[] = {{imagecmd::kToTop, ImageOrder::ToTop},
                  {imagecmd::kUp, ImageOrder::Up},
                  {imagecmd::kDown, ImageOrder::Down},
                  {imagecmd::kToBottom, ImageOrder::ToBottom},
                  {imagecmd::kBelowParts, ImageOrder::BelowParts},
                  {imagecmd::kAboveParts, ImageOrder::AboveParts}};
    for (const auto& o : orders)
        table.SetHandler(o.id, run([how = o.how](ToolContext& ctx) { RunImageOrder(ctx, how); }));
    table.SetHandler(imagecmd::kProperties, run(EditImageProperties));
    table.SetHandler(imagecmd::kDelete, run([ports](ToolContext& ctx) {
                         RunImageDelete(ctx);
                         // No pick may keep the freed image.
                         if (ports.resetPicks) ports.resetPicks();
                     }));
}

// Each port asks `view` anew when it runs, so the view may be created after installation or
// replaced later. An empty function or a null result makes the port do nothing.
void InstallDevImageCommands(CommandTable& table, std::function<CTenkaizuView*()> view) {
    DevImagePorts ports;
    ports.runEdit = [view](const std::function<void(ToolContext&)>& edit) {
        if (CTenkaizuView* v = view ? view() : nullptr) v->RunToolEdit(edit);
    };
    ports.resetPicks = [view] {
        if (CTenkaizuView* v = view ? view() : nullptr) v->tools().Reset();
    };
    ports.createTexture = [view](Material& m) {
        if (CTenkaizuView* v = view ? view() : nullptr) v->CreateImageTexture(m);
    };
    InstallDevImageCommands(table, std::move(ports));
}

}  // namespace shell
