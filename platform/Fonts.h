#pragma once
#include <string>
#include <vector>

namespace platform {

// The installed font face names (the font enumeration of the original design).
class FontCatalog {
  public:
    virtual ~FontCatalog() = default;
    virtual std::vector<std::string> InstalledFontNames() = 0;
};

}  // namespace platform
