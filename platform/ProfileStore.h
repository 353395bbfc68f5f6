#pragma once
// The application profile: the user's settings as sections of named values.
// The application backs it with QSettings; tests use memory. Values set are
// written out by Save, once for a whole batch of them.
#include <string>

namespace platform {

class ProfileStore {
  public:
    virtual ~ProfileStore() = default;
    virtual int GetInt(const std::string& section, const std::string& key, int def) = 0;
    virtual void SetInt(const std::string& section, const std::string& key, int value) = 0;
    virtual std::string GetString(const std::string& section, const std::string& key,
                                  const std::string& def) = 0;
    virtual void SetString(const std::string& section, const std::string& key,
                           const std::string& value) = 0;
    virtual double GetDouble(const std::string& section, const std::string& key, double def) = 0;
    virtual void SetDouble(const std::string& section, const std::string& key, double value) = 0;
    // Writes what was set since the last save; false when the write failed
    // (the values stay set and a later save tries again).
    virtual bool Save() = 0;
};

}  // namespace platform
