// libFuzzer target: the version-3 work-file reader over arbitrary bytes, into
// a fresh document, with the message boxes silenced.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Document.h"
#include "io/WorkFile.h"
#include "platform/Messages.h"
#include "platform/Services.h"

namespace {
class Silent : public platform::Messages {
  public:
    void Show(const std::string&) override {}
    bool AskYesNo(const std::string&) override { return false; }
    bool ShowWithCheckBox(const std::string&, const std::string&) override { return false; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Silent silent;
    platform::SetMessages(&silent);
    PMdoc doc;
    doc.NewModel();
    CLoaderWorkInfoV3 loader("fuzz.kvx", &doc, 0);
    loader.LoadFromBytes(data, size);
    return 0;
}
