// libFuzzer target: the ASCII STL reader over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/model/Model.h"
#include "io/LoaderSTL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Model3D model;
    LoaderSTL_ascii loader("fuzz.stl", &model);
    loader.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
