/*
 * Creates the tool windows under one frame and connects the editing tools to them through the
 * global ports. CreateToolWindows comes first, since the ports are built from the pointers it
 * returns. A tool's call then goes through a port to the window, with colours converted on the
 * way.
 */
#include "app/toolwindows/ToolWindows.h"

#include <QCloseEvent>
#include <QPointer>

#include "app/toolwindows/EdgeColourPalette.h"
#include "app/toolwindows/FlapToolWindow.h"
#include "app/toolwindows/ModelToolWindows.h"
#include "views/development/tools/ToolWindowPorts.h"

namespace toolwin {

CToolWindow::CToolWindow(const char* name, const QString& title, QWidget* parent)
    : QDialog(parent, Qt::Tool) {
    setObjectName(QLatin1String(name));
    setWindowTitle(title);
    setModal(false);
}

// OnCloseBox runs while the window is still visible; a plain hide() skips it. The base handler is
// left out because QDialog's calls reject(), which here leads back to close().
void CToolWindow::closeEvent(QCloseEvent* e) {
    OnCloseBox();
    hide();
    e->accept();
}

void CToolWindow::reject() {
    close();
}

ToolWindows CreateToolWindows(QWidget* frame, const ToolWindowHooks& hooks) {
    ToolWindows w;
    w.flap = new CFlapToolDialog(frame);
    w.palette = new CEdgeColorToolDialog(frame);
    w.split = new CEdgeSubdivDialog(frame);
    w.shape = new CModelEditToolDialog(frame);
    w.render = new CRenderSettingDialog(frame);
    for (CToolWindow* t : std::initializer_list<CToolWindow*>{w.flap, w.palette, w.split, w.shape,
                                                             w.render}) {
        // Each window keeps its own copy of the hooks, set after construction, so constructors
        // cannot use them.
        t->SetHooks(hooks);
        t->hide();
    }
    return w;
}

void InstallToolWindowPorts(const ToolWindows& w, std::function<void(double, double)> rotateTo) {
    // The ports outlive the windows (tests make and drop frames): a gone
    // window answers with the port's default.
    QPointer<CFlapToolDialog> flap(w.flap);
    QPointer<CEdgeColorToolDialog> palette(w.palette);
    ToolWindowPorts& p = toolWindowPorts();
    p.applyFlapToEdge = [flap](PartOutlineEdge& e) { return flap && flap->ApplyToEdge(e); };
    p.applyFlapToEdges = [flap](const std::vector<PartOutlineEdge*>& es) {
        return flap && flap->ApplyToEdges(es);
    };
    p.flapToolMode = [flap] { return flap ? flap->Mode() : 0; };
    p.edgeColourTargets = [palette] {
        return palette ? palette->Targets() : EdgeColourTargets{};
    };
    p.edgeColour = [palette] {
        // Ports speak 0xRRGGBB, the palette 0x00BBGGRR; the fallback 0xFF0000 is red.
        return palette ? ColorRefToRgb(palette->GetColor()) : 0xFF0000u;
    };
    p.pickUpEdgeColour = [palette](std::uint32_t rgb) {
        if (palette) palette->PickUp(RgbToColorRef(rgb));
    };
    p.startRotateTo = std::move(rotateTo);
}

}  // namespace toolwin
