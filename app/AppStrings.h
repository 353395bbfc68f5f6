#pragma once
// String-table texts as Qt strings, and the program's fixed names.
#include <QString>
#include <QStringList>

#include "platform/Strings.h"

namespace shell {

inline QString Str(int id) {
    return QString::fromStdString(platform::LoadStr(id));
}
// printf-style texts of the table ("%s", "%d") filled in order.
QString Format(int id, const QStringList& args);

// The window title and the profile's application name (string 57344).
inline QString AppTitle() {
    return Str(57344);
}
// The maker's name, under which the profile lives.
inline QString MakerName() {
    return QStringLiteral("zuziroreraz");
}

constexpr int kVersion = 3;
constexpr int kBuildNumber = 7;

}  // namespace shell
