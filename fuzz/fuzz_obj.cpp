// libFuzzer target: the OBJ reader over arbitrary text. The model file sits
// in a folder that does not exist, so no library or texture is found beside it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/model/Model.h"
#include "io/LoaderOBJ.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Model3D model;
    LoaderOBJ loader("/nonexistent-folderon-fuzz/model.obj", &model);
    loader.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
