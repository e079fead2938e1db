// How stored values become cell text: exactly the stored value, shortest form, "." as the
// decimal point whatever the locale.
#pragma once

#include <QString>
#include <cstdint>

namespace valuetext {

// Shortest decimal text that reads back as the same double; fixed notation for ordinary
// magnitudes, "1E-08" style beyond them.
QString fromDouble(double value);
QString fromSingle(float value);
// The same texts as Latin-1 bytes in `out`, which has room for textRoom; returns their number.
// For a table's worth of values, where a QString per value would cost more than the digits.
constexpr int textRoom = 40;
int writeDouble(double value, char *out);
int writeSingle(float value, char *out);
// Currency is a 64-bit count of ten-thousandths.
QString fromCurrency(std::int64_t tenThousandths);
// Jet dates are days since 1899-12-30, the fraction being the time of day.
QString fromDate(double oleDate);
QString fromBool(bool value);

} // namespace valuetext
