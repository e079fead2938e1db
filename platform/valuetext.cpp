#include "valuetext.h"

#include <QDate>
#include <QTime>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace valuetext {
namespace {

// Lays out shortest digits given in scientific form ("d.ddde±x") as fixed-point text when the
// exponent is moderate, otherwise keeps the scientific form with an upper-case E and two
// exponent digits.
QString layOut(const char *first, const char *last)
{
    std::string sci(first, last);
    bool negative = false;
    if (!sci.empty() && sci[0] == '-') {
        negative = true;
        sci.erase(0, 1);
    }
    const auto ePos = sci.find('e');
    std::string mantissa = sci.substr(0, ePos);
    const int exponent = ePos == std::string::npos ? 0 : std::atoi(sci.c_str() + ePos + 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;

    std::string out;
    if (exponent >= -7 && exponent < 16) {
        const int pointAt = exponent + 1; // digits before the decimal point
        if (pointAt <= 0) {
            out = "0." + std::string(-pointAt, '0') + digits;
        } else if (pointAt >= int(digits.size())) {
            out = digits + std::string(pointAt - digits.size(), '0');
        } else {
            out = digits.substr(0, pointAt) + "." + digits.substr(pointAt);
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        char exp[16]; // a double's decimal exponent has at most three digits
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
    }
    return QString::fromLatin1(negative ? "-" + out : out);
}

template<typename T>
QString shortest(T value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return layOut(buf, res.ptr);
}

} // namespace

QString fromDouble(double value) { return shortest(value); }
QString fromSingle(float value) { return shortest(value); }

QString fromCurrency(std::int64_t tenThousandths)
{
    const bool negative = tenThousandths < 0;
    // Work in unsigned to keep the most negative value well defined.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(tenThousandths)
                                             : std::uint64_t(tenThousandths);
    QString text = QString::number(magnitude / 10000);
    QString fraction = QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return negative ? QLatin1Char('-') + text : text;
}

QString fromDate(double oleDate)
{
    if (!std::isfinite(oleDate) || std::fabs(oleDate) > 3.0e6)
        return fromDouble(oleDate);
    // Days count from 1899-12-30; for negative dates the fraction still runs forward in the day.
    const double wholeDays = std::trunc(oleDate);
    const double fraction = std::fabs(oleDate - wholeDays);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(wholeDays));
    const int seconds = int(std::llround(fraction * 86400.0)) % 86400;
    QString text = date.toString(QStringLiteral("yyyy/MM/dd"));
    if (seconds != 0)
        text += QLatin1Char(' ') + QTime(0, 0).addSecs(seconds).toString(QStringLiteral("H:mm:ss"));
    return text;
}

QString fromBool(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

} // namespace valuetext
