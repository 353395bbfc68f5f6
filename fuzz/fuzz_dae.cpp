// libFuzzer target: the COLLADA reader over arbitrary bytes. The document
// sits in a folder that does not exist, so no texture is found beside it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/model/Model.h"
#include "io/LoaderDAE.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Model3D model;
    LoaderDAE loader("/nonexistent-folderon-fuzz/model.dae", &model);
    loader.ReadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
