// libFuzzer target: the version-2 (text) work-file reader over arbitrary
// text, into a fresh document, with the message boxes silenced.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Document.h"
#include "io/WorkFileV2.h"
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
    LoadWorkFileV2FromBytes("fuzz.kvx", std::string_view(reinterpret_cast<const char*>(data), size),
                            &doc, 0);
    return 0;
}
