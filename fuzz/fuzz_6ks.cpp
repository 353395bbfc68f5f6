// libFuzzer target: the 6KS scene reader over arbitrary bytes. Refused
// versions show their message through a silent message box.
#include <cstddef>
#include <cstdint>

#include "SilentMessages.h"
#include "core/model/LineRecords.h"
#include "core/model/Model.h"
#include "io/Loader6KS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SilentMessages::Install();
    Model3D model;
    Loader6KS loader("/nonexistent-folderon-fuzz/model.6ks", &model);
    loader.ReadFromBytes(data, size);
    ClearLineRecords();  // they name objects of this model
    return 0;
}
