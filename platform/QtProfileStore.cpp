#include "platform/QtProfileStore.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QVariant>

namespace platform {
namespace {

QString Q(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString Key(const std::string& section, const std::string& key) {
    return Q(section) + QLatin1Char('/') + Q(key);
}

}  // namespace

QtProfileStore::QtProfileStore(const std::string& organisation, const std::string& application) {
    // The path is worked out here rather than by QSettings, which fixes its
    // folders once per process: XDG_CONFIG_HOME is honoured as it is now.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QString file = dir + QLatin1Char('/') + Q(organisation) + QLatin1Char('/') + Q(application) +
                   QStringLiteral(".ini");
    settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
    failed_ = settings_->status() != QSettings::NoError;  // the first save starts afresh
}

QtProfileStore::~QtProfileStore() = default;

std::string QtProfileStore::FilePath() const {
    return settings_->fileName().toStdString();
}

int QtProfileStore::GetInt(const std::string& section, const std::string& key, int def) {
    QVariant v = settings_->value(Key(section, key));
    bool ok = false;
    int i = v.toInt(&ok);
    return v.isValid() && ok ? i : def;
}

void QtProfileStore::SetInt(const std::string& section, const std::string& key, int value) {
    settings_->setValue(Key(section, key), value);
}

std::string QtProfileStore::GetString(const std::string& section, const std::string& key,
                                      const std::string& def) {
    QVariant v = settings_->value(Key(section, key));
    return v.isValid() ? v.toString().toStdString() : def;
}

void QtProfileStore::SetString(const std::string& section, const std::string& key,
                               const std::string& value) {
    settings_->setValue(Key(section, key), Q(value));
}

double QtProfileStore::GetDouble(const std::string& section, const std::string& key, double def) {
    QVariant v = settings_->value(Key(section, key));
    bool ok = false;
    double d = v.toDouble(&ok);
    return v.isValid() && ok ? d : def;
}

void QtProfileStore::SetDouble(const std::string& section, const std::string& key, double value) {
    settings_->setValue(Key(section, key), value);
}

bool QtProfileStore::Save() {
    if (failed_) {
        // QSettings keeps its first error for good (a failed read when it was
        // made counts too): a fresh one takes every value, the unsaved ones
        // included, so that this save is judged on its own.
        const QString file = settings_->fileName();
        QList<std::pair<QString, QVariant>> values;
        for (const QString& key : settings_->allKeys()) values.append({key, settings_->value(key)});
        settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
        for (const auto& [key, value] : values) settings_->setValue(key, value);
    }
    settings_->sync();
    failed_ = settings_->status() != QSettings::NoError;
    return !failed_;
}

}  // namespace platform
