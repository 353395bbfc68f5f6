// Edge designation and selection on the model, and the lock fingerprint.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/Document.h"
#include "core/EdgeOps.h"
#include "core/Model.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"

namespace {

TEST(LockFingerprintTest, SingleTriangle) {
    auto doc = builders::MakeFromFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    EXPECT_EQ(FormatLockFingerprint(*doc->model, 1), "lock1133");
}

TEST(LockFingerprintTest, EmptyModelGivesThreeZeros) {
    Model3D model;
    EXPECT_EQ(FormatLockFingerprint(model, 7), "lock7000");
    EXPECT_EQ(FormatLockFingerprint(model, -2), "lock-2000");
}

TEST(LockFingerprintTest, NumbersAcrossObjectsAndCountsFacesFromOne) {
    // Two objects of one triangle each: vertices 0..2 and 3..5; the second
    // face counts twice: S = (0 + 1 + 2) x 1 + (3 + 4 + 5) x 2 = 27.
    Model3D model;
    for (int o = 0; o < 2; ++o) {
        ModelObject* obj = model.AddObject();
        ModelFace* f = obj->AddFace();
        for (int i = 0; i < 3; ++i) f->AddCorner(obj->AddVertex(i, o, 0));
    }
    EXPECT_EQ(FormatLockFingerprint(model, 3), "lock32627");
    EXPECT_EQ(model.objects[1]->vertices[2]->index, 5u);
}

TEST(LockFingerprintTest, SumWrapsAsSigned32Bits) {
    Model3D model;
    ModelObject* obj = model.AddObject();
    const int kVertices = 70000;
    for (int i = 0; i < kVertices; ++i) obj->AddVertex(i, 0, 0);
    uint64_t sum = 0;
    const int kFaces = 300;
    for (int k = 1; k <= kFaces; ++k) {
        ModelFace* f = obj->AddFace();
        for (int i = 0; i < 3; ++i) {
            const int v = kVertices - 1 - i;
            f->AddCorner(obj->vertices[v].get());
            sum += static_cast<uint64_t>(v) * k;
        }
    }
    ASSERT_GT(sum, uint64_t{1} << 32);
    const int32_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(sum));
    EXPECT_EQ(FormatLockFingerprint(model, 1),
              "lock1" + std::to_string(kFaces) + std::to_string(3 * kFaces) +
                  std::to_string(wrapped));
}

}  // namespace
