#include "platform/QtFontCatalog.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace platform {

namespace {
bool HaveGuiApplication() {
    // QFontDatabase aborts without a GUI application object.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
}  // namespace

std::vector<std::string> QtFontCatalog::InstalledFontNames() {
    if (!HaveGuiApplication()) return {};
    std::vector<std::string> names;
    const QStringList families = QFontDatabase::families();
    names.reserve(static_cast<size_t>(families.size()));
    for (const QString& f : families) names.push_back(f.toStdString());
    return names;
}

bool QtFontCatalog::Resolves(const std::string& face) {
    if (!HaveGuiApplication() || face.empty()) return false;
    const QString name = QString::fromStdString(face);
    if (QFontDatabase::hasFamily(name)) return true;
    // A Windows face name that the program maps onto an installed font.
    const QStringList substitutes = QFont::substitutes(name);
    for (const QString& s : substitutes)
        if (QFontDatabase::hasFamily(s)) return true;
    return false;
}

}  // namespace platform
