#pragma once
// The profile in an INI file under the XDG config folder:
// $XDG_CONFIG_HOME/<organisation>/<application>.ini (~/.config when unset).
// Sections are INI groups. The file is written on Save (the whole file is
// rewritten each time, so not once per value) and, for what is still
// unsaved, when the store goes.
#include <memory>

#include "platform/ProfileStore.h"

class QSettings;

namespace platform {

class QtProfileStore final : public ProfileStore {
  public:
    QtProfileStore(const std::string& organisation, const std::string& application);
    ~QtProfileStore() override;

    int GetInt(const std::string& section, const std::string& key, int def) override;
    void SetInt(const std::string& section, const std::string& key, int value) override;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& def) override;
    void SetString(const std::string& section, const std::string& key,
                   const std::string& value) override;
    double GetDouble(const std::string& section, const std::string& key, double def) override;
    void SetDouble(const std::string& section, const std::string& key, double value) override;
    bool Save() override;

    // The INI file's path (UTF-8).
    std::string FilePath() const;

  private:
    std::unique_ptr<QSettings> settings_;
    bool failed_ = false;  // the last save failed
};

}  // namespace platform
