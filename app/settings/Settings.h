#pragma once
// Moving the options between memory and the profile. The profile is an INI
// file read through QSettings; it keeps the registry's rules: sections
// "MySettings" (folder and program paths as strings) and "MyOptions" (every
// other option as the raw little-endian bytes of its value: 1 byte for a
// bool, 4 for an int or colour, 8 for a double). A value is read only when it
// is stored with exactly its width; anything else is ignored and the option
// keeps what it holds.
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

class PMdoc;
class QSettings;
struct Options;
struct ShellOptions;

namespace settings {

// $XDG_CONFIG_HOME/zuziroreraz/<application title>.ini (~/.config when unset);
// the same file the platform profile of the core uses.
QString ProfilePath();
std::unique_ptr<QSettings> OpenProfile();

// Typed values. The writes store a byte array of the value's width (strings as
// text); the reads change `value` only when the stored value has that form
// (and, for a double, is a finite number).
void WriteRegBool(QSettings& s, const QString& name, uint8_t value);
void WriteRegInt(QSettings& s, const QString& name, int32_t value);
void WriteRegDouble(QSettings& s, const QString& name, double value);
void WriteRegString(QSettings& s, const QString& name, const std::string& value);
bool ReadRegBool(QSettings& s, const QString& name, uint8_t& value);
bool ReadRegInt(QSettings& s, const QString& name, int32_t& value);
bool ReadRegDouble(QSettings& s, const QString& name, double& value);
// At most 259 characters; a longer text is ignored.
bool ReadRegString(QSettings& s, const QString& name, std::string& value);

// Reads every option into options(), shellOptions() and the document `doc`
// (may be null), as the main frame does while it is created. False when the
// profile could not be read at all (nothing but the folder defaults is set).
bool LoadSettings(QSettings& s, PMdoc* doc);
// The paper, line styles, dash patterns and edge-number values that a
// document takes from the options (at start, and for File > New).
void ApplyOptionsToDocument(PMdoc& doc);
// Stores the options when the main frame closes; after a reset only the
// folder and program paths. `doc` gives the document's own values.
void SaveSettings(QSettings& s, const PMdoc* doc);
// Deletes the sections MyOptions, ControlBars and Window (an absent one counts
// as deleted) and marks the settings reset. False when the profile could not
// be written.
bool ResetSettings(QSettings& s);

}  // namespace settings
