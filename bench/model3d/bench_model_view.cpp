// Frame times of the 3D view under Xvfb (run with LIBGL_ALWAYS_SOFTWARE=1 in
// xvfb-run): the first frame after a model is installed (compiling the
// model's list, textures) and a frame while turning, for spheres of about
// 10k, 100k and 1M faces.
#include <GL/gl.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>

#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/model/Model.h"
#include "support/ModelBuilders.h"
#include "views/gl/GlSetup.h"
#include "views/model3d/ModelView.h"

int main(int argc, char** argv) {
    viewsgl::PrepareOpenGL();
    QApplication app(argc, argv);
    CModelviewerView view;
    view.resize(800, 600);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) return 1;
    for (int n : {29, 91, 289}) {
        auto doc = builders::MakeCubeSphere(n);
        doc->model->ComputeBounds();
        const size_t faces = doc->model->GetFaceCount(false);
        SetCurrentDocument(std::move(doc));
        QElapsedTimer t;
        t.start();
        view.OnUpdate(kHintFileLoaded);
        view.grabFramebuffer();
        const double first = t.nsecsElapsed() / 1e6;
        const int frames = 10;
        t.restart();
        for (int i = 0; i < frames; ++i) {
            view.camera().angleY += 3;
            view.SetupProjection();
            view.grabFramebuffer();
        }
        const double frame = t.nsecsElapsed() / 1e6 / frames;
        // The drawing alone, without reading the picture back.
        view.makeCurrent();
        t.restart();
        for (int i = 0; i < frames; ++i) {
            view.camera().angleY += 3;
            view.SetupProjection();
            view.renderer().RenderScene(CurrentDocument(), view.CurrentSettings(),
                                        view.pickState(), view.camera());
            glFinish();
        }
        const double drawOnly = t.nsecsElapsed() / 1e6 / frames;
        view.doneCurrent();
        std::printf("%8zu faces: first frame %8.1f ms, frame while turning %7.1f ms with read-back, "
                    "%7.1f ms drawing only (lists compiled %d)\n",
                    faces, first, frame, drawOnly, view.renderer().compileCount());
        std::fflush(stdout);
    }
    SetCurrentDocument(nullptr);
    return 0;
}
