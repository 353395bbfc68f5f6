#pragma once
// The installed font families from QFontDatabase. Needs a QGuiApplication;
// without one the list is empty and no face resolves.
#include "platform/Fonts.h"

namespace platform {

class QtFontCatalog final : public FontCatalog {
  public:
    std::vector<std::string> InstalledFontNames() override;
    bool Resolves(const std::string& face) override;
};

}  // namespace platform
