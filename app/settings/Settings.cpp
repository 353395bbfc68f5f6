/*
 * Moves the program's options between memory and an ini profile. Numbers are stored as raw bytes
 * and strings as text, and a value that is absent or does not fit leaves its field alone, so
 * whatever was set before a load serves as the default. Reader and Writer are the visitors that
 * walk the option table; the document's values, the last-text block and the shortcuts are handled
 * beside that walk. LoadSettings can pass the result on to a document, SaveSettings takes the
 * document's own values back from it, and ResetSettings raises a flag that makes a later save
 * leave out most of the options.
 */
#include "app/settings/Settings.h"

#include <QByteArray>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>
#include <cmath>
#include <cstring>

#include "app/AppStrings.h"
#include "app/settings/OptionTable.h"
#include "app/settings/ShellOptions.h"
#include "core/document/Document.h"
#include "core/base/FileUtil.h"
#include "core/base/Options.h"
#include "core/base/Paper.h"
#include "views/development/tools/TextOps.h"

namespace settings {

namespace {

// ResetSettings does not remove this group, so the paths in it outlast a reset.
const QString kMySettings = QStringLiteral("MySettings");
const QString kMyOptions = QStringLiteral("MyOptions");

// The field's type fixes the stored length, 1 byte for a uint8_t, 4 for an int32_t and 8 for a
// double, so changing a type changes the file format. The int 300 is stored as the bytes 2C 01 00
// 00.
template <class T>
void WriteRaw(QSettings& s, const QString& name, T value) {
    // Little-endian, as the registry holds it (every supported host is).
    QByteArray bytes(reinterpret_cast<const char*>(&value), sizeof value);
    s.setValue(name, bytes);
}

// Touches value only once type and length both fit. A missing key gives an invalid variant, and a
// number typed into the file by hand comes back as a string; both are refused. The length test
// also keeps memcpy inside both buffers.
template <class T>
bool ReadRaw(QSettings& s, const QString& name, T& value) {
    const QVariant v = s.value(name);
    if (v.typeId() != QMetaType::QByteArray) return false;
    const QByteArray bytes = v.toByteArray();
    if (bytes.size() != static_cast<qsizetype>(sizeof value)) return false;
    std::memcpy(&value, bytes.constData(), sizeof value);
    return true;
}

}  // namespace

// Built from the maker name and the title, so changing either sends the program to a different
// file.
QString ProfilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + shell::MakerName() + QLatin1Char('/') + shell::AppTitle() +
           QStringLiteral(".ini");
}

std::unique_ptr<QSettings> OpenProfile() {
    return std::make_unique<QSettings>(ProfilePath(), QSettings::IniFormat);
}

void WriteRegBool(QSettings& s, const QString& name, uint8_t value) {
    WriteRaw(s, name, value);
}
void WriteRegInt(QSettings& s, const QString& name, int32_t value) {
    WriteRaw(s, name, value);
}
void WriteRegDouble(QSettings& s, const QString& name, double value) {
    WriteRaw(s, name, value);
}
void WriteRegString(QSettings& s, const QString& name, const std::string& value) {
    s.setValue(name, QString::fromStdString(value));
}
bool ReadRegBool(QSettings& s, const QString& name, uint8_t& value) {
    return ReadRaw(s, name, value);
}
bool ReadRegInt(QSettings& s, const QString& name, int32_t& value) {
    return ReadRaw(s, name, value);
}
bool ReadRegDouble(QSettings& s, const QString& name, double& value) {
    // A NaN or an infinity (a hand-edited profile, or one written before the
    // settings sheet refused them) would pass every range check later on.
    double v = value;
    // Reading into a copy keeps a refused number out of the caller's field.
    if (!ReadRaw(s, name, v) || !std::isfinite(v)) return false;
    value = v;
    return true;
}
// The limit counts UTF-16 units, so the UTF-8 result may take more than 259 bytes. A longer text
// is refused whole, not cut. An unquoted comma in a hand-edited line makes QSettings return a
// string list, which the type test refuses.
bool ReadRegString(QSettings& s, const QString& name, std::string& value) {
    const QVariant v = s.value(name);
    if (v.typeId() != QMetaType::QString) return false;
    const QString text = v.toString();
    if (text.size() > 259) return false;
    value = text.toStdString();
    return true;
}

namespace {

// Reads or writes one value by the type of the field it belongs to.
struct Reader {
    QSettings& s;
    void operator()(const char* name, uint8_t& v) const { ReadRegBool(s, QLatin1String(name), v); }
    void operator()(const char* name, int& v) const {
        int32_t x = v;
        if (ReadRegInt(s, QLatin1String(name), x)) v = x;
    }
    // Stored through int32_t without losing bits: 0xFFFFFFFF is written as -1 and comes back as
    // 0xFFFFFFFF.
    void operator()(const char* name, uint32_t& v) const {
        int32_t x = static_cast<int32_t>(v);
        if (ReadRegInt(s, QLatin1String(name), x)) v = static_cast<uint32_t>(x);
    }
    void operator()(const char* name, double& v) const { ReadRegDouble(s, QLatin1String(name), v); }
    void operator()(const char* name, std::string& v) const {
        ReadRegString(s, QLatin1String(name), v);
    }
};

// The fields arrive as non-const references because the table serves Reader as well; nothing here
// changes them. A literal cannot bind to these overloads, hence the variable "one" in
// SaveSettings.
struct Writer {
    QSettings& s;
    void operator()(const char* name, uint8_t& v) const { WriteRegBool(s, QLatin1String(name), v); }
    void operator()(const char* name, int& v) const { WriteRegInt(s, QLatin1String(name), v); }
    void operator()(const char* name, uint32_t& v) const {
        WriteRegInt(s, QLatin1String(name), static_cast<int32_t>(v));
    }
    void operator()(const char* name, double& v) const {
        WriteRegDouble(s, QLatin1String(name), v);
    }
    void operator()(const char* name, std::string& v) const {
        WriteRegString(s, QLatin1String(name), v);
    }
};

}  // namespace

// LoadDocSettingsFromOptions is given only the core options, so the line styles and dashes kept in
// ShellOptions are copied here, after it, and their values stand.
void ApplyOptionsToDocument(PMdoc& doc) {
    const Options& o = options();
    const ShellOptions& so = shellOptions();
    DocSettings& d = doc.settings;
    LoadDocSettingsFromOptions(o, d);
    d.bDrawWhiteBkLine = so.bDrawWhiteLineBefore;
    d.iYamaLineType = so.iMountainLineStyle;
    d.iTaniLineType = so.iValleyLineStyle;
    d.iCutLineType = so.iCutLineStyle;
    for (int i = 0; i < 6; ++i) {
        d.mountainDash[i] = so.dMountainDot[i];
        d.valleyDash[i] = so.dValleyDot[i];
    }
}

namespace {

// The pattern must hold exactly one %d, as in iAccelKey%d, which becomes iAccelKey3 for 3.
QString Indexed(const char* pattern, int i) {
    return QString::asprintf(pattern, i);
}

}  // namespace

// False means the profile itself could not be read. Single values that are missing or do not fit
// are no failure.
bool LoadSettings(QSettings& s, PMdoc* doc) {
    Options& o = options();
    ShellOptions& so = shellOptions();
    // Set before the status test, so both folders have a value even when the profile cannot be
    // read; a stored path replaces it below.
    const std::string sample = GetProgramFolder() + platform::LoadStr(160);
    o.sLastDataOpenedDir = sample;
    o.sLastTextureOpenedDir = sample;
    if (s.status() != QSettings::NoError) return false;

    s.beginGroup(kMySettings);
    ReadRegString(s, QStringLiteral("sLastDataOpenedDir"), o.sLastDataOpenedDir);
    ReadRegString(s, QStringLiteral("sLastTextureOpenedDir"), o.sLastTextureOpenedDir);
    ReadRegString(s, QStringLiteral("sViewerPath"), o.sViewerPath);
    // Covers a path that was never stored as well as one stored empty.
    if (o.sViewerPath.empty()) {
        o.sViewerPath = MakeAbsolutePath(GetProgramFolder(), platform::LoadStr(161));
    }
    s.endGroup();

    s.beginGroup(kMyOptions);
    ForEachPlainOption(o, so, Reader{s});
    // The document's own values.
    Reader{s}("iEdgeIDfontSizePoint", o.iEdgeIDfontSizePoint);
    Reader{s}("bInvertEdgeID", o.bInvertEdgeID);
    Reader{s}("dDefaultFlapHeightMM", o.dDefaultFlapHeightMM);
    Reader{s}("bLoadLastTextInfo", so.bLoadLastTextInfo);
    // The stored style is offered to the first new text of this run.
    textMemory().offerStored = so.bLoadLastTextInfo != 0;
    if (so.bLoadLastTextInfo) {
        Reader{s}("iLastTextLineSpaceMM", o.iLastTextLineSpaceMM);
        Reader{s}("iLastTextFontSize", o.iLastTextFontSize);
        Reader{s}("sLastTextFontName", o.sLastTextFontName);
        Reader{s}("sLastTextFontColor", o.sLastTextFontColor);
    }
    // A stored entry binds to the entry of the table that runs its command,
    // whatever position its name carries.
    for (int i = 0; i < kUserShortcutCount; ++i) {
        // Declared inside the loop, so a value missing from one stored entry cannot be inherited
        // from the entry before it.
        int32_t key = 0, flags = 1, command = 0;
        ReadRegInt(s, Indexed("iAccelKey%d", i), key);
        ReadRegInt(s, Indexed("iAccelVirt%d", i), flags);
        ReadRegInt(s, Indexed("iAccelComm%d", i), command);
        for (UserShortcut& e : so.UserShortcutTable) {
            // If command 500 was stored as entry 2 and now sits at position 5 of the table,
            // position 5 gets the key. A command the table no longer has is dropped, and when two
            // stored entries name the same command the later one wins.
            if (e.command == command) {
                e.key = static_cast<uint16_t>(key & 0xFFFF);
                e.fVirt = static_cast<uint8_t>(flags & 0xFF);
            }
        }
    }
    s.endGroup();
    // Comes last, since it copies from the options that were just read.
    if (doc) ApplyOptionsToDocument(*doc);
    return true;
}

void SaveSettings(QSettings& s, const PMdoc* doc) {
    Options& o = options();
    ShellOptions& so = shellOptions();
    // Must come before the table is written, so that the next load finds the first launch already
    // over.
    o.bFirstLaunch = 0;
    s.beginGroup(kMySettings);
    WriteRegString(s, QStringLiteral("sLastDataOpenedDir"), o.sLastDataOpenedDir);
    WriteRegString(s, QStringLiteral("sLastTextureOpenedDir"), o.sLastTextureOpenedDir);
    WriteRegString(s, QStringLiteral("sViewerPath"), o.sViewerPath);
    s.endGroup();
    // Writing MyOptions now would bring back the values that the reset has just removed, so only
    // the paths are saved.
    if (so.SettingsWereReset) {
        s.sync();
        return;
    }
    s.beginGroup(kMyOptions);
    // The document's own values come from the document that is current now.
    Options fromDoc = o;
    // Works on a copy, so the document's values reach the profile without changing the options in
    // memory. Without a document the options' own values are written.
    if (doc) SaveDocSettingsToOptions(doc->settings, fromDoc);
    Writer{s}("iEdgeIDfontSizePoint", fromDoc.iEdgeIDfontSizePoint);
    Writer{s}("bInvertEdgeID", fromDoc.bInvertEdgeID);
    Writer{s}("dDefaultFlapHeightMM", fromDoc.dDefaultFlapHeightMM);
    // bOmitFlatEdge and iFlatEdgeAngle are written once more from the
    // options below; that later write stands.
    ForEachPlainOption(o, so, Writer{s});
    for (int i = 0; i < kUserShortcutCount; ++i) {
        // The command is stored beside the key because LoadSettings matches on it and not on the
        // position.
        const UserShortcut& e = so.UserShortcutTable[i];
        WriteRegInt(s, Indexed("iAccelKey%d", i), e.key);
        WriteRegInt(s, Indexed("iAccelVirt%d", i), e.fVirt);
        WriteRegInt(s, Indexed("iAccelComm%d", i), e.command);
    }
    // Nothing ever stores bLoadLastTextInfo as 0: the last text stays offered
    // once it has been set.
    if (so.LastTextInfoSet) {
        uint8_t one = 1;
        Writer{s}("bLoadLastTextInfo", one);
        Writer{s}("iLastTextLineSpaceMM", o.iLastTextLineSpaceMM);
        Writer{s}("iLastTextFontSize", o.iLastTextFontSize);
        Writer{s}("sLastTextFontName", o.sLastTextFontName);
        Writer{s}("sLastTextFontColor", o.sLastTextFontColor);
    }
    s.endGroup();
    s.sync();
}

// Clears the stored groups only; the options in memory keep their values. The flag is set even if
// the write fails.
bool ResetSettings(QSettings& s) {
    for (const char* group : {"MyOptions", "ControlBars", "Window"}) {
        s.remove(QLatin1String(group));
    }
    // Writes the removals out first, so that the status returned below covers them.
    s.sync();
    shellOptions().SettingsWereReset = 1;
    return s.status() == QSettings::NoError;
}

}  // namespace settings
