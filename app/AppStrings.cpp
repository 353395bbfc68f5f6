/*
 * Fills a string-table text with arguments in one pass, so a percent sign inside an inserted
 * argument is never read as a placeholder.
 */
#include "app/AppStrings.h"

#include <QStringList>

namespace shell {

QString Format(int id, const QStringList& args) {
    const QString text = Str(id);
    QString out;
    int next = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('%') && i + 1 < text.size()) {
            const QChar c = text[i + 1];
            if (c == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            if (c == QLatin1Char('s') || c == QLatin1Char('d')) {
                // A placeholder without an argument yields nothing, and surplus arguments are
                // ignored. "%d%% %s" with 5 and "a" gives "5% a".
                if (next < args.size()) out += args[next];
                ++next;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace shell
