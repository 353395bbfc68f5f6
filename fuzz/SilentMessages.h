#pragma once
// Message boxes that show nothing: a reader's messages would only slow the
// fuzzing down.
#include <string>

#include "platform/Messages.h"
#include "platform/Services.h"

class SilentMessages : public platform::Messages {
  public:
    void Show(const std::string&) override {}
    bool AskYesNo(const std::string&) override { return false; }
    bool ShowWithCheckBox(const std::string&, const std::string&) override { return false; }

    // Installs one for the whole run.
    static void Install() {
        static SilentMessages silent;
        platform::SetMessages(&silent);
    }
};
