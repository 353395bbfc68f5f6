#pragma once
// Message boxes. The application installs a QMessageBox implementation; tests
// install a recording fake. Texts are UTF-8.
#include <string>

namespace platform {

class Messages {
  public:
    virtual ~Messages() = default;
    // A box with an OK button.
    virtual void Show(const std::string& text) = 0;
    // A box with an OK button that tells a result (the information icon).
    virtual void ShowInformation(const std::string& text) { Show(text); }
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // A box with OK and a check box; returns whether the box was ticked.
    virtual bool ShowWithCheckBox(const std::string& text, const std::string& checkText) = 0;
};

}  // namespace platform
