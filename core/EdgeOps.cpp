/*
 * Renumbers a model's vertices in place across all objects, then folds face count, corner count
 * and a face-weighted sum of those numbers into a text.
 */
#include "core/EdgeOps.h"

#include <cinttypes>
#include <cstdio>

#include "core/Model.h"

std::string FormatLockFingerprint(Model3D& model, int32_t value) {
    uint32_t number = 0;
    for (const auto& obj : model.objects) {
        for (const auto& v : obj->vertices) v->index = number++;
    }
    // Unsigned arithmetic wraps as the 32-bit original did, without the
    // undefined behaviour of a signed overflow.
    uint32_t faces = 0, corners = 0, sum = 0;
    for (const auto& obj : model.objects) {
        for (const auto& f : obj->faces) {
            ++faces;
            for (const auto& c : f->corners) {
                ++corners;
                // Triangles on vertices 0,1,2 and 0,2,3 give 3 x 1 + 5 x 2 = 13; with value 5 the
                // text is lock52613.
                sum += c->vertex->index * faces;
            }
        }
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "lock%" PRId32 "%" PRId32 "%" PRId32 "%" PRId32, value,
                  static_cast<int32_t>(faces), static_cast<int32_t>(corners),
                  static_cast<int32_t>(sum));
    return buf;
}
