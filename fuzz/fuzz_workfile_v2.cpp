// libFuzzer target: the version-2 (text) work-file reader over arbitrary
// text, into a fresh document, with the message boxes silenced.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "SilentMessages.h"
#include "core/document/Document.h"
#include "io/WorkFileV2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SilentMessages::Install();
    PMdoc doc;
    doc.NewModel();
    LoadWorkFileV2FromBytes("fuzz.kvx", std::string_view(reinterpret_cast<const char*>(data), size),
                            &doc, 0);
    return 0;
}
