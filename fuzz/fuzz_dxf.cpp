// libFuzzer target: the DXF reader over arbitrary bytes, with the grid weld
// and, on short inputs, with the plain scans too: both must build the same
// model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/model/Model.h"
#include "io/LoaderDXF.h"

namespace {

// Compares structure, not pointers: object and material counts, then for each object its name,
// list sizes and face materials, and for each corner which vertex it uses. Sizes are compared
// before indexing, so b is never read past its end.
bool SameModel(const Model3D& a, const Model3D& b) {
    if (a.objects.size() != b.objects.size() || a.materials.size() != b.materials.size())
        return false;
    for (size_t i = 0; i < a.objects.size(); ++i) {
        const ModelObject& x = *a.objects[i];
        const ModelObject& y = *b.objects[i];
        if (x.name != y.name || x.vertices.size() != y.vertices.size() ||
            x.faces.size() != y.faces.size())
            return false;
        for (size_t f = 0; f < x.faces.size(); ++f) {
            const auto& cx = x.faces[f]->corners;
            const auto& cy = y.faces[f]->corners;
            if (cx.size() != cy.size() || x.faces[f]->material != y.faces[f]->material)
                return false;
            // The two models own separate vertices, so a corner is matched by its vertex's
            // position in its own object's list. The searches have no end test: they count on
            // every corner's vertex being in that list.
            for (size_t c = 0; c < cx.size(); ++c) {
                // The same list position in both.
                size_t px = 0, py = 0;
                while (x.vertices[px].get() != cx[c]->vertex) ++px;
                while (y.vertices[py].get() != cy[c]->vertex) ++py;
                if (px != py) return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Model3D model;
    LoaderDXF loader("/nonexistent-folderon-fuzz/model.dxf", &model);
    loader.ReadText(text);
    // Only inputs up to 4096 bytes pay for the second read and the linear searches in SameModel.
    if (size <= 4096) {
        Model3D plain;
        LoaderDXF plainLoader("/nonexistent-folderon-fuzz/model.dxf", &plain);
        plainLoader.SetPlainWeld(true);
        plainLoader.ReadText(text);
        // Aborting makes libFuzzer report the input as a crash.
        if (!SameModel(model, plain)) std::abort();
    }
    return 0;
}
