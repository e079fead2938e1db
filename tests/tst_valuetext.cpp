// Stored values to cell text: exactly the stored value, in its shortest form.
#include "valuetext.h"

#include <QTest>

#include <clocale>
#include <limits>

// Data-driven checks of the valuetext conversions: each `_data` function fills a table of rows,
// and the matching slot runs once per row with the fetched columns.
class TestValueText : public QObject
{
    Q_OBJECT
private slots:
    void doubles_data();
    void doubles();
    void doublesReadBack();
    void singles_data();
    void singles();
    void others_data();
    void others();
    void localeDoesNotMatter();
};

void TestValueText::doubles_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("one decimal") << 21.7 << "21.7";
    QTest::newRow("whole") << 101.0 << "101";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "-0";
    QTest::newRow("tenth") << 0.1 << "0.1";
    QTest::newRow("three places") << 0.419 << "0.419";
    QTest::newRow("negative") << -120.0 << "-120";
    QTest::newRow("small") << 1e-7 << "0.0000001";
    // 1e-7 is expected in plain digits, but 1.5e-8 in exponent form with a signed two-digit
    // exponent. Rows on both sides of that switch pin down where it happens.
    QTest::newRow("very small") << 1.5e-8 << "1.5E-08";
    QTest::newRow("large") << 12345678.9 << "12345678.9";
    QTest::newRow("thousands") << 1500000.0 << "1500000";
    QTest::newRow("huge") << 1e20 << "1E+20";
    // 0.1 + 0.2 is not the double nearest 0.3, so the shortest text that still names that exact
    // sum needs 17 significant digits.
    QTest::newRow("sum not exact") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("2.0 stored") << 2.0 << "2";
    QTest::newRow("1.65") << 1.65 << "1.65";
}

void TestValueText::doubles()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(valuetext::fromDouble(value), text);
}

void TestValueText::doublesReadBack()
{
    // Whatever the value, its text reads back as the same bits.
    const double values[] = {21.7, 1.0 / 3.0, 6.02214076e23, 5e-324, std::numeric_limits<double>::max(),
                             -1.25e-5, 123456789012345.6, 0.000123};
    // The values run from the smallest subnormal (5e-324) to the largest finite double, so both
    // ends of the exponent range must survive the trip through text.
    for (double v : values) {
        const QString t = valuetext::fromDouble(v);
        QCOMPARE(t.toDouble(), v);
    }
}

// A float widened to double gains digits; 1.31f as a double prints as 1.3099999..., so fromSingle
// must work at float precision to give "1.31".
void TestValueText::singles_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.31") << 1.31f << "1.31";
    QTest::newRow("0.1") << 0.1f << "0.1";
    QTest::newRow("whole") << 50.0f << "50";
}

void TestValueText::singles()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    QCOMPARE(valuetext::fromSingle(value), text);
}

void TestValueText::others_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    // Currency values are integers in ten-thousandths: 35000 gives 3.5 and -12345 gives -1.2345.
    // The int64 minimum has no positive counterpart, yet all of its digits are expected.
    QTest::newRow("currency 3.5") << valuetext::fromCurrency(35000) << "3.5";
    QTest::newRow("currency 0") << valuetext::fromCurrency(0) << "0";
    QTest::newRow("currency cents") << valuetext::fromCurrency(-12345) << "-1.2345";
    QTest::newRow("currency min") << valuetext::fromCurrency(std::numeric_limits<std::int64_t>::min())
                                  << "-922337203685477.5808";
    // Date serials count days from 1899/12/30 (day 0). A fraction is the time of day: .5 gives
    // 12:00:00. A whole number prints the date alone.
    QTest::newRow("date") << valuetext::fromDate(29932.0) << "1981/12/12";
    QTest::newRow("date and time") << valuetext::fromDate(27293.5) << "1974/09/21 12:00:00";
    QTest::newRow("day zero") << valuetext::fromDate(0.0) << "1899/12/30";
    QTest::newRow("yes") << valuetext::fromBool(true) << "True";
    QTest::newRow("no") << valuetext::fromBool(false) << "False";
}

void TestValueText::others()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void TestValueText::localeDoesNotMatter()
{
    const char *old = std::setlocale(LC_ALL, nullptr);
    // The saved name is copied because a later setlocale call may overwrite the buffer that the
    // returned pointer refers to.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        QSKIP("no locale with a decimal comma installed");
    QCOMPARE(valuetext::fromDouble(100.3), QStringLiteral("100.3"));
    std::setlocale(LC_ALL, saved.c_str());
}

// No QApplication is created, so the conversions must work without one.
QTEST_APPLESS_MAIN(TestValueText)
#include "tst_valuetext.moc"
