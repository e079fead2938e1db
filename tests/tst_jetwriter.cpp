// The Jet writer, checked through what reads its files: libmdb through AccessFile, the mdbtools
// command-line tools, and the bytes that readers other than libmdb (and Access) depend on.
#include "accessfile.h"
#include "jetwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using jet::ColumnType;
using jet::Version;

// QTest data columns and QFETCH can only carry types registered with the meta-type system, so
// these declarations let rows hold a version, a table or a list of tables.
Q_DECLARE_METATYPE(jet::Version)
Q_DECLARE_METATYPE(jet::Table)
Q_DECLARE_METATYPE(QList<jet::Table>)

namespace {

// Most tests want compressed text and code page 932, so those are the defaults. The encoding and
// rejection tests pass their own code page, such as 1252 or 437.
jet::WriteOptions options(Version version, bool compress = true, int codePage = 932)
{
    jet::WriteOptions o;
    o.version = version;
    o.compressText = compress;
    o.codePage = codePage;
    return o;
}

// A cell as AccessFile gives it back: a null string for NULL.
QString cellText(const QVariant &v)
{
    // An invalid QVariant stands for NULL. Turning it into a null QString lets an expected cell be
    // built straight from the input row, and still compare as null.
    return v.isValid() ? v.toString() : QString();
}

// Failures only warn and return an empty TableData, so a broken file shows up in the caller's
// comparison of rows rather than stopping here.
TableData readBack(const QString &path, const QString &table)
{
    ReadError error = ReadError::None;
    auto file = AccessFile::open(path, &error);
    if (!file)
        qWarning() << "open failed" << int(error);
    TableData data;
    if (file && file->readTable(table, &data) != ReadError::None)
        qWarning() << "readTable failed" << table;
    return data;
}

// mdbtools' own programs read the files back on Linux; the writer is the same code on Windows.
#ifdef Q_OS_WIN
#define skipWithoutMdbTools() QSKIP("mdbtools' programs are Linux programs: the Linux run reads the files back")
#else
// On systems other than Windows the macro is a no-op expression, so each call site still needs its
// semicolon and the checks after it run.
#define skipWithoutMdbTools() ((void)0)
#endif

// MDB_JET3_CHARSET is set for the child, defaulting to CP932, and MDBICONV is dropped, so the
// tool's decoding does not depend on the caller's environment. A timeout (60 s) or a non-zero exit
// only warns with stderr; whatever stdout was collected is still returned for the comparisons to
// judge.
QString runTool(const QString &program, const QStringList &args, const QByteArray &jet3Charset = "CP932")
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MDB_JET3_CHARSET"), QString::fromLatin1(jet3Charset));
    env.remove(QStringLiteral("MDBICONV"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning() << program << args << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Little-endian read that walks from the byte at at+3 down to at, shifting each into place. For
// example, bytes 01 02 00 00 give 0x0201 = 513. The caller must keep at+3 inside b.
quint32 le32(const QByteArray &b, qsizetype at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}
// Same for two bytes: 34 12 gives 0x1234.
quint16 le16(const QByteArray &b, qsizetype at) { return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8)); }

// The tables every round trip writes: Japanese names and text, NULLs in every kind of column,
// the longest text, numbers whose shortest text is easy to get wrong, and an empty table.
QList<jet::Table> sampleTables(Version version)
{
    // Jet 3 stores text as code page 932 bytes, so the flag picks a long text and a half-width
    // kana sample that fit those limits.
    const bool jet3 = version == Version::Jet3;
    jet::Table t;
    t.name = QStringLiteral("パイプ寸法");
    t.columns = {{QStringLiteral("Ａ"), ColumnType::Text, 20},
                 {QStringLiteral("呼び径"), ColumnType::Text, 255},
                 {QStringLiteral("Ｄ"), ColumnType::Double},
                 {QStringLiteral("本数"), ColumnType::Long},
                 {QStringLiteral("備考"), ColumnType::Text, 255}};
    // 255 characters; in Jet 3 the limit is 255 bytes of code page 932, so half as many kana.
    const QString longText = jet3 ? QString(127, QChar(0x30A2)) + QLatin1Char('x') : QString(254, QChar(0x30A2)) + QLatin1Char('x');
    // Row 2 holds the smallest int, written as -2147483647 - 1 because 2147483648 does not fit an
    // int literal. Row 3 is NULL in every column. Row 4's quote, comma and newline test CSV
    // quoting in mdb-export. Row 5's -0.0 must come back as "-0".
    t.rows = {
        {QStringLiteral("15"), QStringLiteral("1/2"), 21.7, 1, QStringLiteral("溶接式 ＳＧＰ")},
        {QStringLiteral("6"), QStringLiteral("1/8"), 0.1, -2147483647 - 1, QVariant()},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {QStringLiteral("x"), QStringLiteral("a\"b,c\nd"), 1e-7, 2147483647, longText},
        {QStringLiteral("-"), QStringLiteral("back\\slash ～"), -0.0, 0, QString(255, QLatin1Char('z'))},
        {QStringLiteral("big"), QStringLiteral("ASCII only"), 12345678.9, 7, QStringLiteral("１インチ（呼び径）")},
        {QStringLiteral("tiny"), jet3 ? QStringLiteral("ｶﾅ") : QStringLiteral("ü"), 1e-8, 8, QStringLiteral("ab")},
    };
    // A table with columns but no rows, so its definition carries a row count of zero.
    jet::Table empty;
    empty.name = QStringLiteral("空");
    empty.columns = {{QStringLiteral("名前"), ColumnType::Text, 50}, {QStringLiteral("値"), ColumnType::Double}};
    // Only fixed-size columns, with a NULL in each, so rows have no variable area at all.
    jet::Table numbers;
    numbers.name = QStringLiteral("Numbers only");
    numbers.columns = {{QStringLiteral("x"), ColumnType::Double}, {QStringLiteral("n"), ColumnType::Long}};
    numbers.rows = {{2.5, 3}, {QVariant(), 4}, {-1.0, QVariant()}};
    // Order matters: roundTrip, commandLineTools and catalogAndHeader expect the catalog to list
    // the tables in exactly this order.
    return {t, empty, numbers};
}

// Expected text of the first sample table as AccessFile returns it: NULL is a null QString, and
// Doubles use their shortest text (21.7, -0). Rows 3 and 6 are empty placeholders that keep the
// indexes aligned until roundTrip fills them in.
const QList<QStringList> sampleTexts = {
    {QStringLiteral("15"), QStringLiteral("1/2"), QStringLiteral("21.7"), QStringLiteral("1"), QStringLiteral("溶接式 ＳＧＰ")},
    {QStringLiteral("6"), QStringLiteral("1/8"), QStringLiteral("0.1"), QStringLiteral("-2147483648"), QString()},
    {QString(), QString(), QString(), QString(), QString()},
    {}, // the long text depends on the version: filled in by the test
    {QStringLiteral("-"), QStringLiteral("back\\slash ～"), QStringLiteral("-0"), QStringLiteral("0"), QString(255, QLatin1Char('z'))},
    {QStringLiteral("big"), QStringLiteral("ASCII only"), QStringLiteral("12345678.9"), QStringLiteral("7"), QStringLiteral("１インチ（呼び径）")},
    {}, // as the long text
};

// One row per format, for tests that differ only in it.
void versionRows()
{
    // Shared by the tests whose only parameter is the format: each runs once as Jet 4 and once as
    // Jet 3.
    QTest::addColumn<Version>("version");
    QTest::newRow("jet4") << Version::Jet4;
    QTest::newRow("jet3") << Version::Jet3;
}

} // namespace

// QTest calls each slot once per row added by its _data companion, fetching the row's values with
// QFETCH.
class TestJetWriter : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void textEncoding_data();
    void textEncoding();
    void everyColumnType_data();
    void everyColumnType();
    void manyPages_data();
    void manyPages();
    void streamedOutput_data();
    void streamedOutput();
    void wideTables_data();
    void wideTables();
    void catalogAndHeader_data();
    void catalogAndHeader();
    void fullCatalog_data();
    void fullCatalog();
    void commandLineTools_data();
    void commandLineTools();
    void rejectsBadInput_data();
    void rejectsBadInput();

private:
    // One temporary directory for the whole object, removed with it. Tests reuse fixed file names
    // inside it, so every data row writes its file again at the same path.
    QTemporaryDir m_dir;
};

void TestJetWriter::roundTrip_data()
{
    QTest::addColumn<Version>("version");
    QTest::addColumn<bool>("compress");
    QTest::newRow("jet4 compressed") << Version::Jet4 << true;
    QTest::newRow("jet4 plain UCS-2") << Version::Jet4 << false;
    QTest::newRow("jet3 code page 932") << Version::Jet3 << true;
}

// Writes the sample tables, then checks the format version, the Jet 3 code page, the table order
// and every cell of each table.
void TestJetWriter::roundTrip()
{
    QFETCH(Version, version);
    QFETCH(bool, compress);
    const QString path = m_dir.filePath(QStringLiteral("roundtrip.mdb"));
    QString error;
    const QList<jet::Table> tables = sampleTables(version);
    QVERIFY2(jet::writeDatabase(path, tables, options(version, compress), &error), qPrintable(error));

    ReadError openError = ReadError::None;
    auto file = AccessFile::open(path, &openError);
    QVERIFY(file);
    // AccessFile reports the version as the number 3 or 4.
    QCOMPARE(file->jetVersion(), version == Version::Jet3 ? 3 : 4);
    if (version == Version::Jet3)
        QCOMPARE(file->codePage(), 932);
    QCOMPARE(file->tableNames(), (QStringList{QStringLiteral("パイプ寸法"), QStringLiteral("空"), QStringLiteral("Numbers only")}));

    TableData data;
    QCOMPARE(file->readTable(QStringLiteral("パイプ寸法"), &data), ReadError::None);
    QCOMPARE(data.columns, (QStringList{QStringLiteral("Ａ"), QStringLiteral("呼び径"), QStringLiteral("Ｄ"), QStringLiteral("本数"), QStringLiteral("備考")}));
    QList<QStringList> expected = sampleTexts;
    // The same Double prints differently by size: 1e-7 reads back as "0.0000001", while 1e-8 in
    // row 6 reads back as "1E-08". The long text is taken from the input, so it matches the
    // version.
    expected[3] = QStringList{QStringLiteral("x"), QStringLiteral("a\"b,c\nd"), QStringLiteral("0.0000001"), QStringLiteral("2147483647"),
                              cellText(tables[0].rows[3][4])};
    expected[6] = QStringList{QStringLiteral("tiny"), cellText(tables[0].rows[6][1]), QStringLiteral("1E-08"), QStringLiteral("8"), QStringLiteral("ab")};
    QCOMPARE(data.rows.size(), expected.size());
    for (int r = 0; r < expected.size(); ++r)
        for (int c = 0; c < expected[r].size(); ++c) {
            // QString equality treats null and empty strings alike, so null-ness is checked on its
            // own to tell a NULL from an empty text.
            QCOMPARE(data.rows[r][c].isNull(), expected[r][c].isNull());
            QCOMPARE(data.rows[r][c], expected[r][c]);
        }

    QCOMPARE(file->readTable(QStringLiteral("空"), &data), ReadError::None);
    QCOMPARE(data.columns, (QStringList{QStringLiteral("名前"), QStringLiteral("値")}));
    QVERIFY(data.rows.isEmpty());

    // No variable columns: rows are count, fixed area and null mask only.
    QCOMPARE(file->readTable(QStringLiteral("Numbers only"), &data), ReadError::None);
    // Each NULL here must come back as a null string in its own column, with the other column
    // still read correctly.
    QCOMPARE(data.rows, (QList<QStringList>{{QStringLiteral("2.5"), QStringLiteral("3")},
                                            {QString(), QStringLiteral("4")},
                                            {QStringLiteral("-1"), QString()}}));
}

void TestJetWriter::textEncoding_data()
{
    QTest::addColumn<Version>("version");
    QTest::addColumn<bool>("compress");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("text");
    // Jet 4 compression has a one-byte mode for U+0001..U+00FF and a marker (FF FE) that plain
    // text must not be mistaken for; Jet 3 text is bytes of the file's code page.
    QTest::newRow("jet4 Latin-1 and controls") << Version::Jet4 << true << 932 << QStringLiteral("\x01\x1f ~ÿüé");
    // U+4E00 and U+0100 both have a zero low byte and lie past the one-byte range, so they need
    // the two-byte mode.
    QTest::newRow("jet4 U+4E00, zero low byte") << Version::Jet4 << true << 932 << QStringLiteral("一丁目 Ā");
    QTest::newRow("jet4 mixed scripts") << Version::Jet4 << true << 932 << QStringLiteral("ab 漢字 Мир ß");
    // The shortest text there is: a single character.
    QTest::newRow("jet4 one character") << Version::Jet4 << true << 932 << QStringLiteral("x");
    // Characters whose mapping between Unicode and code page 932 is the subject of this row's
    // title, together with a plain backslash and tilde.
    QTest::newRow("jet3 NEC row 13 and wave dash") << Version::Jet3 << true << 932 << QStringLiteral("①～－∥￢\\~");
    QTest::newRow("jet3 half-width kana") << Version::Jet3 << true << 932 << QStringLiteral("ｱｲｳ");
    // A code page other than 932: ö, ß and € must round-trip through Windows-1252 bytes.
    QTest::newRow("jet3 code page 1252") << Version::Jet3 << true << 1252 << QStringLiteral("Größe €5");
}

// Each row writes one Text(50) column holding the sample text and then a NULL, and expects the
// text back unchanged followed by a null string.
void TestJetWriter::textEncoding()
{
    QFETCH(Version, version);
    QFETCH(bool, compress);
    QFETCH(int, codePage);
    QFETCH(QString, text);
    jet::Table t{QStringLiteral("T"), {{QStringLiteral("s"), ColumnType::Text, 50}}, {{text}, {QVariant()}}};
    const QString path = m_dir.filePath(QStringLiteral("text.mdb"));
    QString error;
    QVERIFY2(jet::writeDatabase(path, {t}, options(version, compress, codePage), &error), qPrintable(error));
    const TableData data = readBack(path, QStringLiteral("T"));
    QCOMPARE(data.rows, (QList<QStringList>{{text}, {QString()}}));
}

void TestJetWriter::everyColumnType_data()
{
    versionRows();
}

// Each type Access offers for plain data, at its limits and as NULL, read back as the program
// reads it, and stored under the type code and size that Access gives that type.
void TestJetWriter::everyColumnType()
{
    QFETCH(Version, version);
    // 700 characters are more than a Text column's 255, so only a Memo can hold this text.
    const QString memo = QString(700, QChar(0x7BA1)); // 管: past a Text column, within the page
    // Currency is given as an integer of ten-thousandths: -12345678 reads back as "-1234.5678" and
    // 35000 as "3.5". Date 45000.5 reads as "2023/03/15 12:00:00", and -1.25 as "1899/12/29
    // 6:00:00".
    jet::Table t{QStringLiteral("型"),
                 {{QStringLiteral("yes"), ColumnType::Boolean},  {QStringLiteral("byte"), ColumnType::Byte},
                  {QStringLiteral("int"), ColumnType::Integer},  {QStringLiteral("long"), ColumnType::Long},
                  {QStringLiteral("money"), ColumnType::Currency}, {QStringLiteral("single"), ColumnType::Single},
                  {QStringLiteral("double"), ColumnType::Double}, {QStringLiteral("date"), ColumnType::Date},
                  {QStringLiteral("text"), ColumnType::Text, 10}, {QStringLiteral("memo"), ColumnType::Memo}},
                 {{true, 255, -32768, -2147483647 - 1, qlonglong(-12345678), 0.1, 1e-8, 45000.5, QStringLiteral("管"), memo},
                  {false, 0, 32767, 2147483647, qlonglong(35000), 3.4e38, -0.0, -1.25, QStringLiteral("0123456789"), QStringLiteral("短い")},
                  {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}}};
    const QString path = m_dir.filePath(QStringLiteral("types.mdb"));
    QString error;
    QVERIFY2(jet::writeDatabase(path, {t}, options(version), &error), qPrintable(error));

    const TableData data = readBack(path, t.name);
    const QString null;
    // A NULL Boolean reads back as "False", not as a null string. Every other NULL stays null.
    QCOMPARE(data.rows,
             (QList<QStringList>{{"True", "255", "-32768", "-2147483648", "-1234.5678", "0.1", "1E-08", "2023/03/15 12:00:00", "管", memo},
                                 {"False", "0", "32767", "2147483647", "3.5", "3.4E+38", "-0", "1899/12/29 6:00:00", "0123456789", "短い"},
                                 {"False", null, null, null, null, null, null, null, null, null}}));
    ReadError openError = ReadError::None;
    auto file = AccessFile::open(path, &openError);
    QVERIFY(file);
    QList<AccessFile::ColumnInfo> columns;
    QCOMPARE(file->readColumns(t.name, &columns), ReadError::None);
    QList<int> types, sizes;
    for (const AccessFile::ColumnInfo &c : std::as_const(columns)) {
        types << c.type;
        sizes << c.size;
    }
    // The type codes the reader reports, in column order.
    QCOMPARE(types, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 10, 12}));
    // Boolean and Memo report size 0. The Text(10) column reports 20 in Jet 4 and 10 in Jet 3, so
    // its size is in bytes: two per character in Jet 4 and one in Jet 3.
    QCOMPARE(sizes, (QList<int>{0, 1, 2, 4, 8, 4, 8, 8, version == Version::Jet4 ? 20 : 10, 0}));
}

void TestJetWriter::manyPages_data()
{
    QTest::addColumn<Version>("version");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("textLength");
    // Short rows: dozens of pages under an inline usage map. Long rows: more pages than an
    // inline map covers (512 in Jet 4, 1024 in Jet 3), so the table needs a reference map.
    QTest::newRow("jet4 5000 rows") << Version::Jet4 << 5000 << 10;
    // Short Jet 3 rows take dozens of pages but stay under an inline map.
    QTest::newRow("jet3 5000 rows") << Version::Jet3 << 5000 << 10;
    QTest::newRow("jet4 reference map") << Version::Jet4 << 5000 << 250;
    // Jet 3 pages are half as large but an inline map covers twice as many, so it takes 9000 long
    // rows to pass 1024 pages.
    QTest::newRow("jet3 reference map") << Version::Jet3 << 9000 << 250;
}

void TestJetWriter::manyPages()
{
    QFETCH(Version, version);
    QFETCH(int, rows);
    QFETCH(int, textLength);
    jet::Table t;
    t.name = QStringLiteral("大きい表");
    t.columns = {{QStringLiteral("番号"), ColumnType::Long}, {QStringLiteral("値"), ColumnType::Double},
                 {QStringLiteral("文"), ColumnType::Text, 255}};
    for (int r = 0; r < rows; ++r) {
        // Plain UCS-2 (the table is written uncompressed) doubles the Jet 4 row length.
        const QString text = QStringLiteral("%1").arg(r, textLength, 10, QLatin1Char('0'));
        t.rows << QList<QVariant>{r, r + 0.25, text};
    }
    const QString path = m_dir.filePath(QStringLiteral("big.mdb"));
    QString error;
    // Compression off, so Jet 4 rows are as long as the page counts below need.
    QVERIFY2(jet::writeDatabase(path, {t}, options(version, false), &error), qPrintable(error));

    const int pageSize = version == Version::Jet4 ? 4096 : 2048;
    // The page count is the file size divided by the page size: 4096 bytes in Jet 4, 2048 in Jet
    // 3.
    const qint64 pages = QFileInfo(path).size() / pageSize;
    // Long rows must exceed what an inline map covers. Short rows only need to span several pages.
    if (textLength > 100)
        QVERIFY2(pages > (version == Version::Jet4 ? 512 : 1024), qPrintable(QString::number(pages)));
    else
        QVERIFY(pages > 20);

    const TableData data = readBack(path, t.name);
    QCOMPARE(data.rows.size(), rows);
    for (int r = 0; r < rows; ++r) {
        // r + 0.25 is exact in binary, so it reads back as r followed by ".25". For example, 7
        // gives "7.25".
        const QStringList want{QString::number(r), QString::number(r) + QStringLiteral(".25"),
                               QStringLiteral("%1").arg(r, textLength, 10, QLatin1Char('0'))};
        // A custom message is used so a failure names the row and shows its cells joined by "|".
        if (data.rows[r] != want)
            QFAIL(qPrintable(QStringLiteral("row %1: %2").arg(r).arg(data.rows[r].join(QLatin1Char('|')))));
    }
}

// Rows handed over one at a time go out page by page: whole pages, never past the end of what
// is written (a file written so has no holes), and a failed write stops the writer at once.
void TestJetWriter::streamedOutput_data()
{
    versionRows();
}

void TestJetWriter::streamedOutput()
{
    QFETCH(Version, version);
    const int pageSize = version == Version::Jet4 ? 4096 : 2048;
    const int rows = version == Version::Jet4 ? 5000 : 9000; // more pages than an inline map covers
    auto text = [](int r) { return QStringLiteral("%1").arg(r, 250, 10, QLatin1Char('0')); };
    const QList<jet::Column> columns = {{QStringLiteral("番号"), ColumnType::Long}, {QStringLiteral("文"), ColumnType::Text, 255}};
    // Each call builds a fresh source whose generator starts at r = 0. The test writes twice, and
    // a shared counter would leave the second write with no rows.
    auto source = [&] {
        // The generator fills the row and returns true until it has produced `rows` rows, then
        // returns false.
        return jet::TableSource{QStringLiteral("生成"), columns, [text, rows, r = 0](QList<QVariant> *row) mutable {
                                    if (r >= rows)
                                        return false;
                                    *row = {r, text(r)};
                                    ++r;
                                    return true;
                                }};
    };
    // An Output that copies each page into a byte buffer at its offset. Along the way it notes any
    // write that leaves a gap or is not one whole page at a page boundary, and can fail one chosen
    // call.
    class Recorder : public jet::Output
    {
    public:
        bool write(qint64 offset, const QByteArray &page, QString *error) override
        {
            // Every call is counted, including the failing one, and failAt -1 never matches. With
            // failAt = n, calls 0 to n-1 succeed and call n fails, leaving writes at n + 1.
            if (writes++ == failAt) {
                *error = QStringLiteral("ディスクがいっぱいです");
                return false;
            }
            // An offset past the current end would leave unwritten bytes between the old end and
            // this page.
            holes = holes || offset > bytes.size();
            wholePages = wholePages && offset % pageSize == 0 && page.size() == pageSize;
            // The buffer grows only when a page reaches past its end. A page that rewrites earlier
            // bytes keeps the size.
            if (offset + page.size() > bytes.size())
                bytes.resize(offset + page.size());
            std::memcpy(bytes.data() + offset, page.constData(), size_t(page.size()));
            return true;
        }
        QByteArray bytes;
        int pageSize = 0;
        int writes = 0;
        int failAt = -1;
        bool holes = false;
        bool wholePages = true;
    };

    Recorder out;
    out.pageSize = pageSize;
    jet::WriteError error;
    // The streaming overload: table sources go in, pages go to the Output, and a failure lands in
    // a WriteError.
    QVERIFY2(jet::writeDatabase({source()}, options(version, false), &out, &error), qPrintable(error.text()));
    QVERIFY(!out.holes);
    QVERIFY(out.wholePages);
    QVERIFY(out.bytes.size() / pageSize > (version == Version::Jet4 ? 512 : 1024));
    const QString path = m_dir.filePath(QStringLiteral("streamed.mdb"));
    QFile file(path);
    // AccessFile opens paths, so the recorded bytes are saved to a file before reading back.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(out.bytes) == out.bytes.size());
    file.close();
    const TableData data = readBack(path, QStringLiteral("生成"));
    QCOMPARE(data.rows.size(), rows);
    // Spot checks on the first, second, middle and last rows.
    for (int r : {0, 1, rows / 2, rows - 1})
        QCOMPARE(data.rows[r], (QStringList{QString::number(r), text(r)}));

    // A failure in the middle of the data.
    Recorder failing;
    failing.pageSize = pageSize;
    // The failing run produces the same sequence of writes, so half the successful run's count
    // falls inside the data.
    failing.failAt = out.writes / 2;
    QVERIFY(!jet::writeDatabase({source()}, options(version, false), &failing, &error));
    // A failure raised by the Output must be marked in WriteError.output and carry the Output's
    // own text.
    QVERIFY(error.output);
    QCOMPARE(error.text(), QStringLiteral("ディスクがいっぱいです"));
    // The writer makes no call after the failing one: writes stops at failAt + 1.
    QCOMPARE(failing.writes, out.writes / 2 + 1);
}

void TestJetWriter::wideTables_data()
{
    QTest::addColumn<Version>("version");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("nameLength");
    // The table definition outgrows its page and continues on others; in Jet 3 the wide Double
    // rows also need jump-table entries, two of them before the first variable column.
    QTest::newRow("jet3 66 columns") << Version::Jet3 << 66 << 14;
    QTest::newRow("jet3 151 columns") << Version::Jet3 << 151 << 20;
    // 255 columns with 64-character names make the Jet 4 definition outgrow its page.
    QTest::newRow("jet4 255 columns") << Version::Jet4 << 255 << 64;
}

void TestJetWriter::wideTables()
{
    QFETCH(Version, version);
    QFETCH(int, columns);
    QFETCH(int, nameLength);
    jet::Table t;
    t.name = QStringLiteral("Wide");
    QStringList names;
    for (int c = 0; c < columns; ++c) {
        // The name is "c" plus the three-digit index and "_", padded with 尺. For example, c = 5
        // with nameLength 14 gives "c005_" followed by nine 尺.
        const QString name = QStringLiteral("c%1_").arg(c, 3, 10, QLatin1Char('0')).leftJustified(nameLength, QChar(0x5C3A)); // 尺
        names << name;
        // Two text columns first, the rest numbers: the layout of the pipe table.
        t.columns << jet::Column{name, c < 2 ? ColumnType::Text : ColumnType::Double, 20};
    }
    for (int r = 0; r < 3; ++r) {
        QList<QVariant> row;
        for (int c = 0; c < columns; ++c)
            row << (c < 2 ? QVariant(QStringLiteral("r%1c%2").arg(r).arg(c)) : (r == 1 && c % 7 == 0 ? QVariant() : QVariant(c + r / 8.0)));
        t.rows << row;
    }
    const QString path = m_dir.filePath(QStringLiteral("wide.mdb"));
    QString error;
    QVERIFY2(jet::writeDatabase(path, {t}, options(version), &error), qPrintable(error));
    const TableData data = readBack(path, t.name);
    QCOMPARE(data.columns, names);
    QCOMPARE(data.rows.size(), 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < columns; ++c) {
            const QVariant &v = t.rows[r][c];
            // Each value is a multiple of 1/8, so 17 significant digits with trailing zeros
            // dropped gives the short form, such as "10.25".
            const QString want = !v.isValid() ? QString() : c < 2 ? v.toString() : QString::number(v.toDouble(), 'g', 17);
            QCOMPARE(data.rows[r][c], want);
        }
}

void TestJetWriter::catalogAndHeader_data()
{
    versionRows();
}

// What libmdb does not check but Access and other readers need: the masked header, whole pages,
// the catalog's container rows, valid usage-map pointers and the row count in each tdef.
void TestJetWriter::catalogAndHeader()
{
    QFETCH(Version, version);
    const bool jet4 = version == Version::Jet4;
    const int pageSize = jet4 ? 4096 : 2048;
    const QString path = m_dir.filePath(QStringLiteral("catalog.mdb"));
    QString error;
    const QList<jet::Table> tables = sampleTables(version);
    QVERIFY2(jet::writeDatabase(path, tables, options(version), &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // A file of whole pages only: its size must be a multiple of the page size.
    QCOMPARE(bytes.size() % pageSize, 0);
    QCOMPARE(bytes.mid(4, 16), QByteArray("Standard Jet DB\0", 16));
    // The byte at 0x14 distinguishes the formats: 1 for Jet 4, 0 for Jet 3.
    QCOMPARE(int(bytes[0x14]), jet4 ? 1 : 0);

    // Unmask the header with the RC4 stream of key C7 DA 39 6B; these are its first bytes.
    const QByteArray streamStart = QByteArray::fromHex("b56f03626108c255eba96772433f009c");
    // XORs the file byte with the stream byte at the same distance from 0x18. Only offsets 0x18 to
    // 0x27 are covered by the sixteen bytes given.
    const auto clear = [&](int at) { return quint8(quint8(bytes[at]) ^ quint8(streamStart[at - 0x18])); };
    QCOMPARE(clear(0x18), quint8(0x00));
    QCOMPARE(clear(0x19), quint8(0x01));
    // The page key (0x3E) lies past the stream bytes above: a file written in clear would show
    // a non-zero key once masked, which is what readers then decrypt every page with.
    const QByteArray page0 = bytes.left(pageSize);
    // Checked on the masked bytes as stored, not after unmasking.
    QVERIFY(page0.mid(0x3E, 4) != QByteArray(4, '\0'));

    skipWithoutMdbTools();
    const QString catalog = runTool(QStringLiteral("mdb-export"), {path, QStringLiteral("MSysObjects")});
    const QStringList lines = catalog.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QStringLiteral("Id,ParentId,Name,Type,Flags,LvProp"));
    // The first four data rows are fixed, and the user tables follow them in the order written.
    QCOMPARE(lines.value(1), QStringLiteral("251658241,251658240,\"Tables\",3,-2147483648,"));
    QCOMPARE(lines.value(2), QStringLiteral("251658242,251658240,\"Databases\",3,-2147483648,"));
    QCOMPARE(lines.value(3), QStringLiteral("251658243,251658240,\"Relationships\",3,-2147483648,"));
    QCOMPARE(lines.value(4), QStringLiteral("2,251658241,\"MSysObjects\",1,-2147483648,"));
    // One header line plus four fixed rows make five, and each table adds one more line.
    QCOMPARE(lines.size(), 5 + tables.size());

    for (int t = 0; t < tables.size(); ++t) {
        // Splitting on commas is enough here because no sample table name contains a comma.
        const QStringList fields = lines[5 + t].split(QLatin1Char(','));
        QCOMPARE(fields.value(1), QStringLiteral("251658241"));
        QCOMPARE(fields.value(2), QLatin1Char('"') + tables[t].name + QLatin1Char('"'));
        QCOMPARE(fields.value(4), QStringLiteral("0"));
        // The Id of a table's catalog row is the page number of its definition, which is how the
        // test finds that page.
        const int tdef = fields.value(0).toInt();
        const QByteArray page = bytes.mid(qsizetype(tdef) * pageSize, pageSize);
        QCOMPARE(quint8(page[0]), quint8(0x02));
        // The definition stores the table's row count at offset 16 in Jet 4 and 12 in Jet 3. The
        // empty table must show 0.
        QCOMPARE(int(le32(page, jet4 ? 16 : 12)), int(tables[t].rows.size()));
        // Both map pointers name a row that exists on a data page past page 0.
        for (int at : jet4 ? QList<int>{55, 59} : QList<int>{35, 39}) {
            const quint32 pointer = le32(page, at);
            // The top 24 bits name the page and the low 8 bits the row. For example, 0x00000301 is
            // row 1 of page 3.
            const int mapPage = int(pointer >> 8);
            const int mapRow = int(pointer & 0xFF);
            QVERIFY(mapPage > 0);
            const QByteArray mp = bytes.mid(qsizetype(mapPage) * pageSize, pageSize);
            QCOMPARE(quint8(mp[0]), quint8(0x01));
            // The row must be below the row count that the data page stores at offset 12 in Jet 4
            // and 8 in Jet 3.
            QVERIFY(mapRow < le16(mp, jet4 ? 12 : 8));
        }
        // The definition ends in FF FF, at the length it gives.
        const int length = int(le32(page, 8));
        if (length <= pageSize)
            QCOMPARE(page.mid(length - 2, 2), QByteArray("\xff\xff"));
    }
}

void TestJetWriter::fullCatalog_data()
{
    QTest::addColumn<Version>("version");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("lastName"); // characters
    QTest::addColumn<bool>("fits");
    // Tables "Table 000", "Table 001", ... whose catalog rows fill its data page to the last byte
    // when the last name is padded to `lastName` characters.
    QTest::newRow("jet4 page full") << Version::Jet4 << 103 << 22 << true;
    QTest::newRow("jet4 a byte over") << Version::Jet4 << 103 << 23 << false;
    // Jet 3 has smaller pages, so fewer, longer-named tables fill its catalog page.
    QTest::newRow("jet3 page full") << Version::Jet3 << 61 << 29 << true;
    QTest::newRow("jet3 a byte over") << Version::Jet3 << 61 << 30 << false;
}

// The catalog keeps its rows on one data page: as many tables as fill it are written and read
// back (their usage maps spread over several pages), one byte more is refused.
void TestJetWriter::fullCatalog()
{
    QFETCH(Version, version);
    QFETCH(int, count);
    QFETCH(int, lastName);
    QFETCH(bool, fits);
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("Table %1").arg(i, 3, 10, QLatin1Char('0'));
    // Only the last name is padded. With count 103 and lastName 22, "Table 102" gains thirteen x
    // characters.
    names.last() = names.last().leftJustified(lastName, QLatin1Char('x'));
    QList<jet::Table> tables;
    for (const QString &name : std::as_const(names))
        tables << jet::Table{name, {{QStringLiteral("n"), ColumnType::Long}}, {{count}}};

    QByteArray bytes;
    jet::WriteError error;
    // buildDatabase builds the file in memory. Its result must match `fits`, one extra name byte
    // turning success into refusal.
    QCOMPARE(jet::buildDatabase(tables, options(version), &bytes, &error), fits);
    if (!fits) {
        QCOMPARE(error.text(), QStringLiteral("テーブルが多すぎてカタログが 1 ページに収まりません"));
        return;
    }
    // Read back from a file, as the reader does on every system.
    const QString path = m_dir.filePath(QStringLiteral("fullcatalog.mdb"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(bytes), bytes.size());
    out.close();
    ReadError openError = ReadError::None;
    auto file = AccessFile::open(path, &openError);
    QVERIFY(file);
    // Every table, in the order written, including the one with the padded name.
    QCOMPARE(file->tableNames(), names);
    TableData last;
    QCOMPARE(file->readTable(names.last(), &last), ReadError::None);
    QCOMPARE(last.rows, (QList<QStringList>{{QString::number(count)}}));
}

void TestJetWriter::commandLineTools_data()
{
    versionRows();
}

void TestJetWriter::commandLineTools()
{
    QFETCH(Version, version);
    const QString path = m_dir.filePath(QStringLiteral("cli.mdb"));
    QString error;
    QVERIFY2(jet::writeDatabase(path, sampleTables(version), options(version), &error), qPrintable(error));
    skipWithoutMdbTools();
    // The -1 option prints one table name per line, in catalog order.
    QCOMPARE(runTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), path}),
             QStringLiteral("パイプ寸法\n空\nNumbers only\n"));
    const QString schema = runTool(QStringLiteral("mdb-schema"), {path});
    QVERIFY2(schema.contains(QStringLiteral("CREATE TABLE [パイプ寸法]")), qPrintable(schema));
    QVERIFY2(schema.contains(QRegularExpression(QStringLiteral("\\[Ｄ\\]\\s+Double"))), qPrintable(schema));
    QVERIFY2(schema.contains(QRegularExpression(QStringLiteral("\\[備考\\]\\s+Text \\(255\\)"))), qPrintable(schema));
    const QString exported = runTool(QStringLiteral("mdb-export"), {path, QStringLiteral("パイプ寸法")});
    // Row 4's text holds a newline, so that CSV row spans two lines: 4 and 5.
    const QStringList lines = exported.split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("Ａ,呼び径,Ｄ,本数,備考"));
    QCOMPARE(lines.value(1), QStringLiteral("\"15\",\"1/2\",21.7,1,\"溶接式 ＳＧＰ\""));
    QCOMPARE(lines.value(2), QStringLiteral("\"6\",\"1/8\",0.1,-2147483648,"));
    QCOMPARE(lines.value(3), QStringLiteral(",,,,"));
    QCOMPARE(lines.value(4), QStringLiteral("\"x\",\"a\"\"b,c"));
    // Only the start is compared because the long text that follows differs by version. mdb-export
    // prints 1e-07 where AccessFile gives "0.0000001".
    QVERIFY(lines.value(5).startsWith(QStringLiteral("d\",1e-07,2147483647,\"")));
    QCOMPARE(lines.value(6), QStringLiteral("\"-\",\"back\\slash ～\",-0,0,\"") + QString(255, QLatin1Char('z')) + QLatin1Char('"'));
    QCOMPARE(lines.value(7), QStringLiteral("\"big\",\"ASCII only\",12345678.9,7,\"１インチ（呼び径）\""));
}

void TestJetWriter::rejectsBadInput_data()
{
    QTest::addColumn<Version>("version");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QList<jet::Table>>("tables");
    QTest::addColumn<QString>("message");

    // A valid one-table database. Each row below changes one thing in a copy of it.
    const jet::Table good{QStringLiteral("T"), {{QStringLiteral("s"), ColumnType::Text, 255}, {QStringLiteral("d"), ColumnType::Double}},
                          {{QStringLiteral("a"), 1.0}}};
    // Copies the good table, applies the change and returns it as a one-table list.
    auto with = [&](auto change) {
        jet::Table t = good;
        change(t);
        return QList<jet::Table>{t};
    };
    QTest::newRow("empty table name") << Version::Jet4 << 932 << with([](jet::Table &t) { t.name.clear(); }) << "名前が空です";
    QTest::newRow("table name of 65 characters") << Version::Jet4 << 932 << with([](jet::Table &t) { t.name = QString(65, QChar(0x8868)); }) << "65 文字";
    QTest::newRow("name with a dot") << Version::Jet4 << 932 << with([](jet::Table &t) { t.columns[0].name = QStringLiteral("a.b"); }) << "「.」";
    QTest::newRow("reserved MSys prefix") << Version::Jet4 << 932 << with([](jet::Table &t) { t.name = QStringLiteral("msysThing"); }) << "MSys";
    QTest::newRow("duplicate column, other case") << Version::Jet4 << 932 << with([](jet::Table &t) { t.columns[1].name = QStringLiteral("S"); }) << "同じ名前の列";
    QTest::newRow("duplicate table") << Version::Jet4 << 932 << (QList<jet::Table>{good, good}) << "同じ名前のテーブル";
    QTest::newRow("no columns") << Version::Jet4 << 932 << with([](jet::Table &t) { t.columns.clear(); t.rows.clear(); }) << "列がありません";
    // One character more than the column's 255.
    QTest::newRow("256 characters") << Version::Jet4 << 932 << with([](jet::Table &t) { t.rows[0][0] = QString(256, QLatin1Char('a')); }) << "256 文字";
    QTest::newRow("over the column's length") << Version::Jet4 << 932 << with([](jet::Table &t) { t.columns[0].textLength = 3; t.rows[0][0] = QStringLiteral("abcd"); }) << "3 文字まで";
    // Each kana takes two bytes of code page 932, so 128 of them make 256 bytes. The sample's 127
    // kana plus "x" make exactly 255.
    QTest::newRow("jet3 256 bytes of kana") << Version::Jet3 << 932 << with([](jet::Table &t) { t.rows[0][0] = QString(128, QChar(0x30A2)); }) << "256 バイト";
    QTest::newRow("jet3 not in code page 932") << Version::Jet3 << 932 << with([](jet::Table &t) { t.rows[0][0] = QStringLiteral("한국"); }) << "コードページ 932 にない文字";
    QTest::newRow("jet3 name not in code page 1252") << Version::Jet3 << 1252 << with([](jet::Table &t) { t.name = QStringLiteral("表"); }) << "コードページ 1252";
    QTest::newRow("jet3 unsupported code page") << Version::Jet3 << 437 << with([](jet::Table &) {}) << "コードページ 437";
#ifdef Q_OS_WIN
    // Windows' code page 932 has no yen sign at all, where glibc's writes the backslash's byte.
    QTest::newRow("jet3 yen sign, not in code page 932") << Version::Jet3 << 932 << with([](jet::Table &t) { t.rows[0][0] = QStringLiteral("¥100"); }) << "U+00A5";
#else
    // Off Windows the conversion gives the yen sign the backslash's byte, so the writer refuses it
    // because it would read back as a backslash.
    QTest::newRow("jet3 yen sign, read back as backslash") << Version::Jet3 << 932 << with([](jet::Table &t) { t.rows[0][0] = QStringLiteral("¥100"); }) << "「\\」（U+005C）として読み戻されます";
#endif
    QTest::newRow("jet3 wave dash, read back as full-width tilde") << Version::Jet3 << 932 << with([](jet::Table &t) { t.rows[0][0] = QStringLiteral("〜"); }) << "U+301C";
    QTest::newRow("jet3 name with a yen sign") << Version::Jet3 << 932 << with([](jet::Table &t) { t.name = QStringLiteral("価格¥"); }) << "U+00A5";
    QTest::newRow("byte out of range") << Version::Jet4 << 932 << with([](jet::Table &t) {
        t.columns << jet::Column{QStringLiteral("b"), ColumnType::Byte};
        t.rows[0] << 256;
    }) << "範囲（0 から 255）";
    QTest::newRow("text in a Yes/No column") << Version::Jet4 << 932 << with([](jet::Table &t) {
        t.columns << jet::Column{QStringLiteral("y"), ColumnType::Boolean};
        t.rows[0] << QStringLiteral("yes");
    }) << "Yes/No の列";
    // 𠮷 lies outside the Basic Multilingual Plane and takes a surrogate pair in UTF-16.
    QTest::newRow("outside the BMP") << Version::Jet4 << 932 << with([](jet::Table &t) { t.rows[0][0] = QStringLiteral("𠮷"); }) << "基本多言語面";
    QTest::newRow("leading U+FEFF") << Version::Jet4 << 932 << with([](jet::Table &t) { t.rows[0][0] = QStringLiteral("\uFEFFabc"); }) << "U+FEFF";
    // Names become values of the catalog's Name column, which takes less than names may hold.
    QTest::newRow("table name with a leading U+FEFF") << Version::Jet4 << 932 << with([](jet::Table &t) { t.name = QStringLiteral("\uFEFFT"); }) << "テーブル「\uFEFFT」: 値が U+FEFF";
    QTest::newRow("text in a Double column") << Version::Jet4 << 932 << with([](jet::Table &t) { t.rows[0][1] = QStringLiteral("1.5"); }) << "数値の列に";
    // One value given for two columns.
    QTest::newRow("short row") << Version::Jet4 << 932 << with([](jet::Table &t) { t.rows[0].removeLast(); }) << "値が 1 個あります（列は 2 個）";
    // Nine Text(255) columns each hold 255 kana. Kana lie outside the one-byte range, so they take
    // two bytes each even with compression on, and 9 × 510 = 4590 bytes exceed a 4096-byte page.
    QTest::newRow("row longer than a page") << Version::Jet4 << 932 << with([](jet::Table &t) {
        t.columns.clear();
        t.rows = {{}};
        for (int c = 0; c < 9; ++c) {
            t.columns << jet::Column{QStringLiteral("c%1").arg(c), ColumnType::Text, 255};
            t.rows[0] << QString(255, QChar(0x30A2));
        }
    }) << "1 ページに";
}

// A fresh directory for each row holds a file at the target path. After the refused write, that
// file must be unchanged and alone in the directory.
void TestJetWriter::rejectsBadInput()
{
    QFETCH(Version, version);
    QFETCH(int, codePage);
    QFETCH(QList<jet::Table>, tables);
    QFETCH(QString, message);
    // An earlier file at the path must survive a failed write untouched, with nothing beside it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.mdb"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("previous");
    }
    QString error;
    QVERIFY(!jet::writeDatabase(path, tables, options(version, true, codePage), &error));
    // Only a fragment of the message is required, so a row names just the part that identifies its
    // fault.
    QVERIFY2(error.contains(message), qPrintable(error));
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("previous"));
    // Hidden files are listed too, so any other file left in the directory after the refused
    // write, hidden or not, makes the list differ.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("bad.mdb")});
}

// Generates main with a QCoreApplication, which is enough here since the tests show no windows.
QTEST_GUILESS_MAIN(TestJetWriter)
#include "tst_jetwriter.moc"
