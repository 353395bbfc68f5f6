// libFuzzer target: the MQO reader over arbitrary bytes. The model file sits
// in a folder that does not exist, so no texture is found beside it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/model/Model.h"
#include "io/LoaderMQO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Model3D model;
    LoaderMQO loader("/nonexistent-folderon-fuzz/model.mqo", &model);
    loader.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
