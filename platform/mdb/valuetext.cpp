#include "valuetext.h"

#include <QDate>
#include <QTime>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace valuetext {
namespace {

// Lays out shortest digits given in scientific form ("d.ddde±x") as fixed-point text when the
// exponent is moderate, otherwise keeps the scientific form with an upper-case E and two
// exponent digits. Writes at most textRoom bytes to `out` and returns their number.
int layOut(const char *first, const char *last, char *out)
{
    char *o = out;
    if (first < last && *first == '-') {
        *o++ = '-';
        ++first;
    }
    char digits[24];
    int count = 0;
    const char *p = first;
    for (; p < last && *p != 'e'; ++p)
        if (*p != '.' && count < int(sizeof digits))
            digits[count++] = *p;
    int exponent = 0;
    if (p < last) { // "e+05", "e-07": from_chars takes no plus sign
        const char *e = p + 1;
        const bool negativeExponent = e < last && *e == '-';
        if (e < last && (*e == '-' || *e == '+'))
            ++e;
        std::from_chars(e, last, exponent);
        exponent = negativeExponent ? -exponent : exponent;
    }

    auto put = [&o](const char *from, int n) {
        std::memcpy(o, from, std::size_t(n));
        o += n;
    };
    if (exponent >= -7 && exponent < 16) {
        const int pointAt = exponent + 1; // digits before the decimal point
        if (pointAt <= 0) {
            put("0.", 2);
            std::memset(o, '0', std::size_t(-pointAt));
            o += -pointAt;
            put(digits, count);
        } else if (pointAt >= count) {
            put(digits, count);
            std::memset(o, '0', std::size_t(pointAt - count));
            o += pointAt - count;
        } else {
            put(digits, pointAt);
            *o++ = '.';
            put(digits + pointAt, count - pointAt);
        }
    } else {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            put(digits + 1, count - 1);
        }
        o += std::snprintf(o, 8, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    }
    return int(o - out);
}

int literal(const char *text, char *out)
{
    const int n = int(std::strlen(text));
    std::memcpy(out, text, std::size_t(n));
    return n;
}

template<typename T>
int shortest(T value, char *out)
{
    if (std::isnan(value))
        return literal("NaN", out);
    if (std::isinf(value))
        return literal(value < 0 ? "-Inf" : "Inf", out);
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return layOut(buf, res.ptr, out);
}

template<typename T>
QString shortest(T value)
{
    char text[textRoom];
    return QString::fromLatin1(text, shortest(value, text));
}

} // namespace

QString fromDouble(double value) { return shortest(value); }
QString fromSingle(float value) { return shortest(value); }
int writeDouble(double value, char *out) { return shortest(value, out); }
int writeSingle(float value, char *out) { return shortest(value, out); }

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
