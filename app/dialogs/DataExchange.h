#pragma once
// Reading numbers out of dialog fields when OK is pressed: a text that is not
// a number gets the framework's message 61712 (integers) or 61713 (decimals),
// a value out of range 61714 or 61715 with the limits; the field then takes
// the focus with its text selected and the dialog stays open. No field clamps
// silently.
#include <QString>
#include <optional>

class QLineEdit;
class QWidget;

namespace dlg {

// The integer in `text` (blanks around it allowed), or none.
std::optional<long long> ParseInt(const QString& text);
// The decimal in `text`, or none. "nan" and "inf" parse: the callers refuse
// what is not a finite number.
std::optional<double> ParseDouble(const QString& text);
// Whether `v` lies within min..max; never for NaN (which compares false with
// everything, so a check by `<` and `>` would let it through).
inline bool InRange(double v, double min, double max) {
    return v >= min && v <= max;
}
// The number in `text` when it is wholly one within min..max (what OK takes
// with that range), else none. The live recalculation of a dialog reads a
// field so: a text OK would refuse leaves the other fields as they are.
std::optional<long long> IntIn(const QString& text, long long min, long long max);
std::optional<double> DoubleIn(const QString& text, double min, double max);
// The integer part of the text's leading number, as the C library reads it
// ("12abc" 12, "" 0): the live recalculation of the dialogs reads so.
int LeadingInt(const QString& text);
double LeadingDouble(const QString& text);

// Shows `text` (OK), then gives the focus back to `field`.
void Refuse(QWidget* field, const QString& text);

// Each reads `field`; on a bad text shows the message, focuses the field and
// returns false. A decimal that is not a finite number is refused like a
// text that is no number, or with the range message when there is a range.
bool ExchangeInt(QLineEdit* field, int& value);
bool ExchangeInt(QLineEdit* field, int& value, int min, int max);
bool ExchangeUnsigned(QLineEdit* field, unsigned& value, unsigned min, unsigned max);
bool ExchangeDouble(QLineEdit* field, double& value);
bool ExchangeDouble(QLineEdit* field, double& value, double min, double max);

// "%lf" as the C library writes it (six decimals).
QString FormatLf(double v);

// A size in whole millimetres as the dialogs and the status bar show it:
// truncated, after taking off the error of the arithmetic that made it, so
// that a typed 150 does not come back as 149.99999... = 149. Within 0 and
// the largest unsigned.
unsigned TruncateMM(double mm);

}  // namespace dlg
