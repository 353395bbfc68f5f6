// libFuzzer target: the binary STL reader, and the form detection, over
// arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/model/Model.h"
#include "io/LoaderSTL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LooksBinarySTL(data, size);
    Model3D model;
    LoaderSTLBin loader("fuzz.stl", &model);
    loader.LoadFromBytes(data, size);
    return 0;
}
