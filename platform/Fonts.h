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
    // Whether texts in the face are drawn in a font made for that name: an
    // installed family, or a name the program substitutes by one.
    virtual bool Resolves(const std::string& face) = 0;
};

}  // namespace platform
