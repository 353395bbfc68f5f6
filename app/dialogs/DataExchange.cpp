/*
 * Turns the text of dialog fields into numbers in two ways. The strict readers accept a text only
 * when the whole of it is a number; the Exchange functions build on them, write the caller's
 * variable once the checks have passed, and otherwise call Refuse, which shows a message and puts
 * the user back in the field. The Leading readers take whatever number the text starts with and
 * report nothing. No state is kept between calls.
 */
#include "app/dialogs/DataExchange.h"

#include <QLineEdit>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/AppStrings.h"
#include "app/ShellServices.h"

namespace dlg {

std::optional<long long> ParseInt(const QString& text) {
    bool ok = false;
    // An empty text, trailing letters or a value beyond 64 bits all clear ok, so an overflowing
    // entry becomes none and not a wrapped number.
    const long long v = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<double> ParseDouble(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<long long> IntIn(const QString& text, long long min, long long max) {
    const auto v = ParseInt(text);
    if (!v || *v < min || *v > max) return std::nullopt;
    return v;
}

std::optional<double> DoubleIn(const QString& text, double min, double max) {
    const auto v = ParseDouble(text);
    if (!v || !InRange(*v, min, max)) return std::nullopt;
    return v;
}

int LeadingInt(const QString& text) {
    const std::string s = text.toStdString();
    // Without leading digits strtol gives 0, and beyond the range of long it stops at the limit.
    // The clamps then bring a 64-bit long into int: "3000000000" gives 2147483647.
    const long v = std::strtol(s.c_str(), nullptr, 10);
    if (v > 2147483647L) return 2147483647;
    if (v < -2147483647L) return -2147483647;
    return static_cast<int>(v);
}

double LeadingDouble(const QString& text) {
    const std::string s = text.toStdString();
    return std::strtod(s.c_str(), nullptr);
}

void Refuse(QWidget* field, const QString& text) {
    shell::services().messages->Show(text, shell::Buttons::Ok, shell::Icon::Warning);
    if (!field) return;
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

namespace {

QString Number(double v) {
    return QString::number(v, 'g', 15);
}

}  // namespace

bool ExchangeInt(QLineEdit* field, int& value) {
    const auto v = ParseInt(field->text());
    if (!v || *v < -2147483647LL - 1 || *v > 2147483647LL) {
        Refuse(field, shell::Str(61712));
        return false;
    }
    value = static_cast<int>(*v);
    return true;
}

bool ExchangeInt(QLineEdit* field, int& value, int min, int max) {
    // Read into a local first, so a number outside min..max leaves the caller's value as it was.
    int v = 0;
    if (!ExchangeInt(field, v)) return false;
    if (v < min || v > max) {
        Refuse(field, shell::Str(61714).arg(min).arg(max));
        return false;
    }
    value = v;
    return true;
}

bool ExchangeUnsigned(QLineEdit* field, unsigned& value, unsigned min, unsigned max) {
    const auto v = ParseInt(field->text());
    if (!v) {
        Refuse(field, shell::Str(61712));
        return false;
    }
    if (*v < static_cast<long long>(min) || *v > static_cast<long long>(max)) {
        Refuse(field, shell::Str(61714).arg(min).arg(max));
        return false;
    }
    value = static_cast<unsigned>(*v);
    return true;
}

bool ExchangeDouble(QLineEdit* field, double& value) {
    const auto v = ParseDouble(field->text());
    if (!v || !std::isfinite(*v)) {
        Refuse(field, shell::Str(61713));
        return false;
    }
    value = *v;
    return true;
}

bool ExchangeDouble(QLineEdit* field, double& value, double min, double max) {
    const auto v = ParseDouble(field->text());
    if (!v) {
        Refuse(field, shell::Str(61713));
        return false;
    }
    if (!InRange(*v, min, max)) {
        Refuse(field, shell::Str(61715).arg(Number(min), Number(max)));
        return false;
    }
    value = *v;
    return true;
}

QString FormatLf(double v) {
    return QString::asprintf("%lf", v);
}

unsigned TruncateMM(double mm) {
    // The small addition lifts 149.9999999 over 150 before the cast cuts the fraction off, while
    // 149.99 still gives 149.
    const double v = mm + 1e-6;
    // Written as a negation so that NaN also gives 0 and does not reach the cast.
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return 4294967295u;
    return static_cast<unsigned>(v);
}

}  // namespace dlg
