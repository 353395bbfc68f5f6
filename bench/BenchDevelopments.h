#pragma once
// Unfolded models the benchmarks share, made by the test support library's
// model builders.
#include <map>
#include <memory>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "tests/support/ModelBuilders.h"

// One unfolded cube sphere per size, made on first use: faces in four
// colours, one of them textured, texture coordinates from the vertex
// positions.
inline std::unique_ptr<PMdoc> MakeUnfoldedCubeSphere(int faces) {
    std::unique_ptr<PMdoc> doc = builders::MakeCubeSphere(builders::CubeSphereSideFor(faces), 100.0);
    builders::Unfold(*doc);
    Model3D& m = *doc->model;
    for (int i = 0; i < 4; ++i) {
        auto mat = std::make_unique<Material>();
        mat->SetColor(i == 0 ? 1.0f : 0.3f, i == 1 ? 1.0f : 0.3f, i == 2 ? 1.0f : 0.3f);
        m.materials.push_back(std::move(mat));
    }
    auto* tex = new TextureImage;
    tex->Allocate(256, 256);
    for (int i = 0; i < 256 * 256 * 3; ++i) tex->pixels[i] = static_cast<uint8_t>(i * 7);
    m.materials[3]->SetTextureImage(tex);
    int k = 0;
    for (auto& obj : m.objects)
        for (auto& f : obj->faces) {
            f->material = k++ % 4;
            for (auto& c : f->corners) {
                c->u = c->vertex->pos[0] / 10;
                c->v = c->vertex->pos[1] / 10;
            }
        }
    doc->development->UpdateExtent(true);
    return doc;
}

inline PMdoc& UnfoldedCubeSphere(int faces) {
    static std::map<int, std::unique_ptr<PMdoc>> made;
    auto& doc = made[faces];
    if (!doc) doc = MakeUnfoldedCubeSphere(faces);
    return *doc;
}
