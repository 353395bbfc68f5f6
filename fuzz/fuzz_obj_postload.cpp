// libFuzzer target: the OBJ reader over arbitrary text, then the passes every
// opened model goes through (CleanUpModel, PrepareModel), on the records as
// the reader left them (the same record memory as the program's).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/document/Document.h"
#include "core/model/Model.h"
#include "io/LoaderOBJ.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PMdoc doc;
    doc.NewModel();
    doc.path = "/nonexistent-folderon-fuzz/model.obj";
    LoaderOBJ loader(doc.path, doc.model.get());
    if (loader.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size)) != 0)
        return 0;
    doc.CleanUpModel(false);
    doc.PrepareModel();
    return 0;
}
