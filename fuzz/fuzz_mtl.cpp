// libFuzzer target: the MTL reader over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/model/Model.h"
#include "io/LoaderMTL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Model3D model;
    LoaderMATLIB loader("/nonexistent-folderon-fuzz/library.mtl", &model);
    loader.ParseText(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
