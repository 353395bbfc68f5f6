// libFuzzer target: the version-3 work-file reader over arbitrary bytes, into
// a fresh document, with the message boxes silenced.
#include <cstddef>
#include <cstdint>

#include "SilentMessages.h"
#include "core/document/Document.h"
#include "io/WorkFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SilentMessages::Install();
    PMdoc doc;
    doc.NewModel();
    CLoaderWorkInfoV3 loader("fuzz.kvx", &doc, 0);
    loader.LoadFromBytes(data, size);
    return 0;
}
