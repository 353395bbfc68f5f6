// libFuzzer target: the LightWave reader (both forms) over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/model/Model.h"
#include "io/LoaderLWO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Model3D model;
    LoaderLWO loader("/nonexistent-folderon-fuzz/model.lwo", &model);
    loader.ReadFromBytes(data, size);
    return 0;
}
