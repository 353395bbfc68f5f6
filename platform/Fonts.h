#pragma once
#include <string>
#include <vector>

namespace platform {

// The face names of the fonts installed on this system, behind an interface so
// that tests can give a fixed list.
class FontCatalog {
  public:
    virtual ~FontCatalog() = default;
    virtual std::vector<std::string> InstalledFontNames() = 0;
};

}  // namespace platform
