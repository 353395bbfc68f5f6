// libFuzzer target: the 3DS reader over arbitrary bytes. The model file sits
// in a folder that does not exist, so no texture is found beside it.
#include <cstddef>
#include <cstdint>

#include "core/model/Model.h"
#include "io/Loader3DS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Model3D model;
    Loader3DS loader("/nonexistent-folderon-fuzz/model.3ds", &model);
    loader.ReadFromBytes(data, size);
    return 0;
}
