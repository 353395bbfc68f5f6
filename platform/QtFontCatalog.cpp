#include "platform/QtFontCatalog.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace platform {

std::vector<std::string> QtFontCatalog::InstalledFontNames() {
    // QFontDatabase aborts without a GUI application object.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    std::vector<std::string> names;
    const QStringList families = QFontDatabase::families();
    names.reserve(static_cast<size_t>(families.size()));
    for (const QString& f : families) names.push_back(f.toStdString());
    return names;
}

}  // namespace platform
