// libFuzzer target: the KML reader over arbitrary bytes. The file sits in a
// folder that does not exist, so no model file is ever found.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/Model.h"
#include "io/LoaderKML.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Model3D model;
    LoaderKML loader("/nonexistent-folderon-fuzz/doc.kml", &model);
    loader.ReadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
