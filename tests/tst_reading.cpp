// Reading pipe.mdb through the guarded reader: both Jet versions, Japanese text, real Access
// files, the Access 2007 formats, paths in any bytes, large tables, every way a file can fail to
// open, and a reader process that fails on one table or talks nonsense.
#include "accessfile.h"
#include "databasereader.h"
#include "fixtures.h"
#include "nativepath.h"
#include "readerprotocol.h"
#include "readerrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif
#include <unistd.h>

// What only a POSIX system has: byte names, FIFOs, permissions that bind, and the misbehaving
// readers, which are shell scripts. Windows has its own case (UTF-16 names) and the same reader.
#ifdef Q_OS_WIN
#define POSIX_ONLY(why) QSKIP(why)
#else
#define POSIX_ONLY(why) ((void)0)
#endif

using namespace fixtures;

namespace {

DatabaseReader::Limits shortLimits(int ms = 3000)
{
    DatabaseReader::Limits limits;
    limits.openMs = ms;
    limits.tableMs = ms;
    return limits;
}

// Reads `tables` of the file at `path`; the reader stays for the test to look at.
std::unique_ptr<DatabaseReader> readAll(const QByteArray &path, const QStringList &tables,
                                        const DatabaseReader::Limits &limits = DatabaseReader::Limits())
{
    auto reader = std::make_unique<DatabaseReader>();
    reader->setLimits(limits);
    for (const QString &t : tables)
        reader->addTable(t);
    if (!readerrun::run(*reader, path))
        qWarning("the reader did not finish");
    return reader;
}

std::unique_ptr<DatabaseReader> readAll(const QString &path, const QStringList &tables,
                                        const DatabaseReader::Limits &limits = DatabaseReader::Limits())
{
    return readAll(QFile::encodeName(path), tables, limits);
}

QString sharedFile(const char *name)
{
    return QStringLiteral(PIPE_SHARED_DIR "/real-mdb/") + QLatin1String(name);
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A Jet 4 fixture file with its header changed: `version` at 0x14, the name at 4 from `magic`,
// and with `encrypted` a page key, which libmdb then decrypts every page with.
bool writeVariant(const QString &path, quint32 version, const char *magic, bool encrypted)
{
    if (!write(path, pipeTables()))
        return false;
    QByteArray bytes = contents(path);
    std::memcpy(bytes.data() + 4, magic, 16);
    for (int i = 0; i < 4; ++i)
        bytes[0x14 + i] = char(version >> (8 * i));
    if (encrypted)
        bytes[0x3E] = char(bytes[0x3E] ^ 0x5A); // the key lies in the masked part of the header
    return writeBytes(path, bytes);
}

QList<QStringList> rowsOf(const CompactTable &t)
{
    QList<QStringList> rows;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < t.columnCount(); ++c)
            row << t.text(r, c);
        rows << row;
    }
    return rows;
}

QByteArray tableFrame(const CompactTable &table, quint32 index = 0)
{
    QByteArray bytes;
    readerprotocol::writeTable([&](const char *d, qsizetype n) { bytes.append(d, n); return true; }, index,
                               ReadError::None, table);
    return bytes;
}

} // namespace

class TestReading : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readsPipeTables_data();
    void readsPipeTables();
    void japaneseTextJet3();
    void valuesAsStored();
    void realAccessFiles_data();
    void realAccessFiles();
    void failures_data();
    void failures();
    void formats_data();
    void formats();
    void missingTableFailsOnlyThatTable();
    void makeUpAndParts();
    void everyErrorIsWorded();
    void collectsWithoutTheEventLoop();
    void bytePaths_data();
    void bytePaths();
#ifdef Q_OS_WIN
    void utf16Names();
#endif
    void folderGone();
    void largeTableOpens();
    void hangingFileIsCutOff();
    void environmentIsIgnored();
    void guardedReader_data();
    void guardedReader();
    void budgetIsTheWindowsOwn_data();
    void budgetIsTheWindowsOwn();
    void stoppedFromOutside();
    void childKeepsNothingOfTheWindow();
    void readerYieldsToTheWindow();
    void busyWindowIsNoHang();
    void framesSurviveAnySplit();
    void badFrames_data();
    void badFrames();
};

void TestReading::initTestCase()
{
    DatabaseReader::setReaderProgram(QStringLiteral(PIPE_BIN_DIR "/pipe-mdb-reader"));
}

void TestReading::readsPipeTables_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("Jet 4") << int(jet::Version::Jet4);
    QTest::newRow("Jet 3") << int(jet::Version::Jet3);
}

void TestReading::readsPipeTables()
{
    QFETCH(int, version);
    WorkDir dir;
    const auto tables = pipeTables(4);
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), tables, jet::Version(version)));
    DatabaseReader reader;
    QStringList announced;
    connect(&reader, &DatabaseReader::tableRead, this, [&](const QString &t) {
        QVERIFY(reader.isRead(t));
        announced << t;
    });
    for (const QString &t : tableNames())
        reader.addTable(t);
    QVERIFY(readerrun::run(reader, QFile::encodeName(dir.file(QStringLiteral("pipe.mdb")))));
    QCOMPARE(announced, tableNames()); // each once, in the order asked for
    for (const jet::Table &t : tables) {
        QCOMPARE(reader.error(t.name), ReadError::None);
        const CompactTable data = reader.table(t.name);
        QCOMPARE(data.rowCount(), 4);
        QCOMPARE(data.columnCount(), t.columns.size());
        for (int c = 0; c < t.columns.size(); ++c) {
            QCOMPARE(data.columns()[c], t.columns[c].name);
            QCOMPARE(data.columnIndex(t.columns[c].name), c);
            for (int row = 0; row < 4; ++row)
                QCOMPARE(data.text(row, c), expected(tables, t.name, row, t.columns[c].name));
        }
        QVERIFY(data.text(4, 0).isNull());
        QVERIFY(data.text(0, t.columns.size()).isNull());
    }
}

void TestReading::japaneseTextJet3()
{
    // Characters that code page 932 and glibc's Shift-JIS decode differently.
    WorkDir dir;
    jet::Table t{QStringLiteral("エルボ"), {{QStringLiteral("Ａ"), jet::ColumnType::Text, 100}}, {}};
    const QStringList texts{QStringLiteral("C:\\pipe"), QStringLiteral("15～20"), QStringLiteral("①"),
                            QStringLiteral("－∥￢"), QStringLiteral("１インチ（呼び径）"), QStringLiteral("表ソ能")};
    for (const QString &s : texts)
        t.rows << QList<QVariant>{s};
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), {t}, jet::Version::Jet3));
    const auto r = readAll(dir.file(QStringLiteral("pipe.mdb")), {QStringLiteral("エルボ")});
    QCOMPARE(r->error(QStringLiteral("エルボ")), ReadError::None);
    const CompactTable data = r->table(QStringLiteral("エルボ"));
    QCOMPARE(data.columns(), QStringList{QStringLiteral("Ａ")});
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(data.text(i, 0), texts[i]);
}

void TestReading::valuesAsStored()
{
    WorkDir dir;
    jet::Table t{QStringLiteral("パイプ"),
                 {{QStringLiteral("Ａ"), jet::ColumnType::Text, 255}, {QStringLiteral("Ｄ"), jet::ColumnType::Double, 0},
                  {QStringLiteral("n"), jet::ColumnType::Long, 0}},
                 {}};
    const QString longText(255, QChar(u'管'));
    t.rows << QList<QVariant>{QStringLiteral("<b>x</b>"), 21.7, 7}
           << QList<QVariant>{QVariant(), QVariant(), QVariant()}
           << QList<QVariant>{longText, 1e-7, -2147483647 - 1}
           << QList<QVariant>{QString(), -0.0, 0};
    for (auto version : {jet::Version::Jet4, jet::Version::Jet3}) {
        if (version == jet::Version::Jet3)
            t.rows[2][0] = QString(255, QLatin1Char('x')); // 255 bytes is the Jet 3 limit
        QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), {t}, version));
        const auto r = readAll(dir.file(QStringLiteral("pipe.mdb")), {QStringLiteral("パイプ")});
        const QList<QStringList> rows = rowsOf(r->table(QStringLiteral("パイプ")));
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], (QStringList{QStringLiteral("<b>x</b>"), QStringLiteral("21.7"), QStringLiteral("7")}));
        QVERIFY(rows[1][0].isNull() && rows[1][1].isNull() && rows[1][2].isNull());
        QCOMPARE(rows[2][0], version == jet::Version::Jet3 ? QString(255, QLatin1Char('x')) : longText);
        QCOMPARE(rows[2][1], QStringLiteral("0.0000001"));
        QCOMPARE(rows[2][2], QStringLiteral("-2147483648"));
        QCOMPARE(rows[3][1], QStringLiteral("-0"));
        QCOMPARE(rows[3][2], QStringLiteral("0"));
    }
}

void TestReading::realAccessFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("lastRow");
    QTest::newRow("Access 97") << sharedFile("testV1997.mdb") << "Table1"
                               << QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I"}
                               << QStringList{"abcdefg", "hijklmnop", "2", "222", "333333333", "444.555",
                                              "1974/09/21", "3.5", "True"};
    QTest::newRow("Jet 3, deleted columns") << sharedFile("delColTestV1997.mdb") << "Table1"
                                            << QStringList{"id", "id2", "data", "data2"}
                                            << QStringList{"3", "5", "bar", "bar2"};
    QTest::newRow("Jet 4, deleted columns") << sharedFile("delColTestV2000.mdb") << "Table1"
                                            << QStringList{"id", "id2", "data", "data2"}
                                            << QStringList{"3", "5", "bar", "bar2"};
}

void TestReading::realAccessFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, lastRow);
    if (!QFile::exists(file))
        QSKIP("the shared Access files are not beside the project");
    const auto r = readAll(file, {table});
    QCOMPARE(r->error(table), ReadError::None);
    const CompactTable data = r->table(table);
    QCOMPARE(data.columns(), columns);
    QCOMPARE(data.rowCount(), 2);
    QCOMPARE(rowsOf(data).last(), lastRow);
}

void TestReading::failures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::newRow("no file") << "missing" << int(ReadError::FileNotFound);
    QTest::newRow("a folder") << "folder" << int(ReadError::IsDirectory);
    QTest::newRow("unreadable") << "unreadable" << int(ReadError::NotReadable);
    QTest::newRow("0 bytes") << "empty" << int(ReadError::NotDatabase);
    QTest::newRow("text") << "text" << int(ReadError::NotDatabase);
    QTest::newRow("zeros") << "zeros" << int(ReadError::NotDatabase);
    QTest::newRow("Jet 4 cut at 4096") << "cut4096" << int(ReadError::NotDatabase);
    // Opening a FIFO blocks until a writer comes, which none will.
    QTest::newRow("a FIFO") << "fifo" << int(ReadError::NotDatabase);
}

void TestReading::failures()
{
    QFETCH(QString, kind);
    QFETCH(int, error);
    WorkDir dir;
    const QString path = dir.file(QStringLiteral("pipe.mdb"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("unreadable")) {
        POSIX_ONLY("a file's permissions do not bind its owner on Windows");
#ifndef Q_OS_WIN
        if (::geteuid() == 0)
            QSKIP("permissions do not bind root");
#endif
        QVERIFY(writeBytes(path, "x"));
        QFile::setPermissions(path, QFileDevice::Permissions());
    } else if (kind == QLatin1String("empty")) {
        QVERIFY(writeBytes(path, {}));
    } else if (kind == QLatin1String("text")) {
        QVERIFY(writeBytes(path, "Ａ,Ｂ\n15,1/2\n"));
    } else if (kind == QLatin1String("zeros")) {
        QVERIFY(writeBytes(path, QByteArray(8192, '\0')));
    } else if (kind == QLatin1String("cut4096")) {
        QVERIFY(write(path, pipeTables()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(4096));
    } else if (kind == QLatin1String("fifo")) {
        POSIX_ONLY("no FIFOs on Windows");
#ifndef Q_OS_WIN
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    }
    const auto r = readAll(path, tableNames(), shortLimits());
    for (const QString &t : tableNames()) {
        QCOMPARE(int(r->error(t)), error);
        QCOMPARE(r->table(t).rowCount(), 0);
    }
    QVERIFY(readErrorMessage(ReadError(error), QFile::encodeName(path), tableNames().first()).contains(QDir::toNativeSeparators(path)));
}

void TestReading::formats_data()
{
    QTest::addColumn<quint32>("version");
    QTest::addColumn<QByteArray>("magic");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<int>("error");
    const QByteArray jetName("Standard Jet DB\0", 16), aceName("Standard ACE DB\0", 16);
    QTest::newRow("Access 2007 (ACE 12)") << 2u << aceName << false << int(ReadError::None);
    QTest::newRow("Access 2019 (ACE 17)") << 6u << aceName << false << int(ReadError::None);
    // From Access 2010 on, the bytes after the version byte are set too; libmdb reads one byte.
    QTest::newRow("Access 2010 header (03 01 00 00)") << 0x103u << aceName << false << int(ReadError::None);
    QTest::newRow("Access 2013 header (04 01 00 00)") << 0x104u << aceName << false << int(ReadError::None);
    QTest::newRow("Access 2016 header (05 01 00 00)") << 0x105u << aceName << false << int(ReadError::None);
    QTest::newRow("ACE, encrypted") << 2u << aceName << true << int(ReadError::NewerFormat);
    QTest::newRow("Access 2010 header, encrypted") << 0x103u << aceName << true << int(ReadError::NewerFormat);
    QTest::newRow("ACE, a later version") << 7u << aceName << false << int(ReadError::NewerFormat);
    QTest::newRow("ACE, a later version, bytes after it set") << 0x107u << aceName << false << int(ReadError::NewerFormat);
    QTest::newRow("Jet, version 9") << 9u << jetName << false << int(ReadError::UnknownVersion);
    // Version byte 0 is Jet 3 to libmdb, whose 2 KiB pages do not fit this Jet 4 file.
    QTest::newRow("Jet, version 0x100") << 0x100u << jetName << false << int(ReadError::NotDatabase);
    QTest::newRow("Jet 4, encrypted") << 1u << jetName << true << int(ReadError::NotDatabase);
    // Without the format's name at the start, nothing says that this is an Access file at all.
    QTest::newRow("no name, version 9") << 9u << QByteArray(16, 'x') << false << int(ReadError::NotDatabase);
}

void TestReading::formats()
{
    QFETCH(quint32, version);
    QFETCH(QByteArray, magic);
    QFETCH(bool, encrypted);
    QFETCH(int, error);
    WorkDir dir;
    const QString path = dir.file(QStringLiteral("pipe.mdb"));
    QVERIFY(writeVariant(path, version, magic.constData(), encrypted));
    const auto r = readAll(path, tableNames(), shortLimits());
    for (const QString &t : tableNames())
        QCOMPARE(int(r->error(t)), error);
    if (error == int(ReadError::None))
        QCOMPARE(r->table(QStringLiteral("エルボ")).text(2, 0), expected(pipeTables(), QStringLiteral("エルボ"), 2, QStringLiteral("Ａ")));
    const QString message = readErrorMessage(ReadError(error), QFile::encodeName(path), QString());
    if (error == int(ReadError::NewerFormat))
        QVERIFY(message.contains(QStringLiteral("Access 2007 以降の形式")));
    if (error == int(ReadError::NewerFormat) || error == int(ReadError::UnknownVersion))
        QVERIFY(!message.contains(QStringLiteral("壊れて")));
}

// Besides tables, the reader answers what pipe-db asks: the catalogue, a table's columns with
// its row count, and a table in parts that together are the whole, a part short of rows being
// damage rather than a quietly shorter table.
void TestReading::makeUpAndParts()
{
    WorkDir dir;
    const QString path = dir.file(QStringLiteral("pipe.mdb"));
    QVERIFY(write(path, pipeTables(7)));
    const QString table = QStringLiteral("エルボ");
    const QStringList requests{AccessFile::catalogueRequest,
                               AccessFile::columnsRequest(table),
                               table,
                               AccessFile::rowsRequest(table, 0, 3),
                               AccessFile::rowsRequest(table, 3, 3),
                               AccessFile::rowsRequest(table, 6, -1),
                               AccessFile::rowsRequest(table, 5, 3),
                               AccessFile::rowsRequest(table, 9, -1)};
    const auto r = readAll(path, requests);
    for (const QString &q : requests.first(6))
        QCOMPARE(int(r->error(q)), int(ReadError::None));

    const CompactTable catalogue = r->table(AccessFile::catalogueRequest);
    QStringList names;
    for (int row = 0; row < catalogue.rowCount(); ++row) {
        names << catalogue.text(row, 0);
        QCOMPARE(catalogue.text(row, 1), QStringLiteral("4"));
    }
    QCOMPARE(names, tableNames());

    const CompactTable columns = r->table(AccessFile::columnsRequest(table));
    const CompactTable whole = r->table(table);
    QCOMPARE(columns.rowCount(), whole.columnCount());
    QCOMPARE(columns.text(0, 0), QStringLiteral("Ａ"));
    QCOMPARE(columns.text(0, 1), QStringLiteral("10")); // Text
    QCOMPARE(columns.text(2, 1), QStringLiteral("7"));  // Double
    QCOMPARE(columns.text(0, 3), QStringLiteral("7"));

    QList<QStringList> parts = rowsOf(r->table(AccessFile::rowsRequest(table, 0, 3)));
    parts += rowsOf(r->table(AccessFile::rowsRequest(table, 3, 3)));
    parts += rowsOf(r->table(AccessFile::rowsRequest(table, 6, -1)));
    QCOMPARE(parts, rowsOf(whole));
    QCOMPARE(int(r->error(AccessFile::rowsRequest(table, 5, 3))), int(ReadError::TableDamaged)); // 2 rows left
    QCOMPARE(int(r->error(AccessFile::rowsRequest(table, 9, -1))), int(ReadError::TableDamaged)); // past the end
}

// Each read error has its words for the window and for pipe-db, with the table where one is
// meant; a path or table holding "%1" stays as it is.
void TestReading::everyErrorIsWorded()
{
    const QString path = QStringLiteral("/data/%1/pipe.mdb"), table = QStringLiteral("表%2");
    QCOMPARE(readErrorMessage(ReadError::None, path, table), QString());
    QCOMPARE(readErrorToolText(ReadError::None, table), QString());
    for (int e = 1; e <= lastReadError; ++e) {
        const ReadError error = ReadError(e);
        const QString window = readErrorMessage(error, path, table), tool = readErrorToolText(error, table);
        QVERIFY2(!tool.isEmpty() && !QString(tool).remove(table).contains(QLatin1Char('%')), qPrintable(tool));
        QVERIFY2(!QString(window).remove(table).remove(path).contains(QLatin1Char('%')), qPrintable(window));
        QVERIFY2(window.endsWith(QStringLiteral("。")) && (error == ReadError::FolderGone || window.contains(path)), qPrintable(window));
        const bool aboutTable = error == ReadError::TableMissing || error == ReadError::TableDamaged || error == ReadError::TableHung
                                || error == ReadError::TableOverMemory || error == ReadError::TableStopped;
        QCOMPARE(window.contains(table), aboutTable);
        QCOMPARE(tool.contains(table), aboutTable);
    }
}

// What the reader has written can be taken at once, before the event loop comes to it: the
// window's first frame then holds every table that is ready, and never waits for the others.
void TestReading::collectsWithoutTheEventLoop()
{
    WorkDir dir;
    const auto tables = pipeTables();
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), tables));
    DatabaseReader reader;
    for (const QString &t : tableNames())
        reader.addTable(t);
    int announced = 0;
    connect(&reader, &DatabaseReader::tableRead, this, [&announced] { ++announced; });
    reader.collectAvailable(); // nothing started: nothing happens
    reader.start(QFile::encodeName(dir.file(QStringLiteral("pipe.mdb"))));
    // The child reads the small file in milliseconds; give it time without running any events.
    QElapsedTimer clock;
    clock.start();
    while (announced < 5 && clock.elapsed() < 20000) {
        QThread::msleep(20);
        reader.collectAvailable();
    }
    QCOMPARE(announced, 5);
    for (const QString &t : tableNames()) {
        QVERIFY(reader.isRead(t));
        QCOMPARE(reader.error(t), ReadError::None);
    }
    QCOMPARE(reader.table(QStringLiteral("パイプ")).text(1, 2), expected(tables, QStringLiteral("パイプ"), 1, QStringLiteral("Ｄ")));
}

void TestReading::missingTableFailsOnlyThatTable()
{
    WorkDir dir;
    auto tables = pipeTables();
    tables.removeAt(2); // エルボ
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), tables));
    const auto r = readAll(dir.file(QStringLiteral("pipe.mdb")), tableNames());
    QCOMPARE(r->error(QStringLiteral("エルボ")), ReadError::TableMissing);
    QCOMPARE(r->error(QStringLiteral("パイプ")), ReadError::None);
    QCOMPARE(r->error(QStringLiteral("異径チー")), ReadError::None);
    const QString message = readErrorMessage(ReadError::TableMissing, QFile::encodeName(dir.file(QStringLiteral("pipe.mdb"))),
                                             QStringLiteral("エルボ"));
    QVERIFY(message.contains(QStringLiteral("エルボ")));
}

void TestReading::bytePaths_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QString>("shown"); // how a message writes it
    // パイプ in code page 932, as unzip leaves a folder from a Windows archive.
    QTest::newRow("code page 932") << QByteArray("\x83\x70\x83\x43\x83\x76") << QStringLiteral("\\x83p\\x83C\\x83v");
    QTest::newRow("UTF-8") << QByteArray("パイプ") << QStringLiteral("パイプ");
    QTest::newRow("percent signs and spaces") << QByteArray("100% a%2Fb c") << QStringLiteral("100% a%2Fb c");
    QTest::newRow("a lone continuation byte") << QByteArray("a\x80z") << QStringLiteral("a\\x80z");
}

void TestReading::bytePaths()
{
    QFETCH(QByteArray, folder);
    QFETCH(QString, shown);
    WorkDir dir;
    const QByteArray base = QFile::encodeName(dir.path());
    const QByteArray odd = base + '/' + folder;
    POSIX_ONLY("Windows names are UTF-16 (utf16Names)");
#ifndef Q_OS_WIN
    QCOMPARE(::mkdir(odd.constData(), 0700), 0);
#endif
    // Written under a plain name and moved by bytes: no text form of the odd name is needed.
    QVERIFY(write(dir.file(QStringLiteral("plain.mdb")), pipeTables()));
    QCOMPARE(::rename(QFile::encodeName(dir.file(QStringLiteral("plain.mdb"))).constData(), (odd + "/pipe.mdb").constData()), 0);

    const auto r = readAll(odd + "/pipe.mdb", tableNames());
    for (const QString &t : tableNames())
        QCOMPARE(r->error(t), ReadError::None);
    QCOMPARE(r->path(), odd + "/pipe.mdb");

    const auto missing = readAll(odd + "/nothing.mdb", tableNames());
    QCOMPARE(missing->error(QStringLiteral("パイプ")), ReadError::FileNotFound);
    const QString message = readErrorMessage(ReadError::FileNotFound, odd + "/nothing.mdb", QStringLiteral("パイプ"));
    QVERIFY2(message.contains(dir.path() + QLatin1Char('/') + shown + QStringLiteral("/nothing.mdb")), qPrintable(message));
    QVERIFY(!message.contains(QChar::ReplacementCharacter));
    // QTemporaryDir goes through text names, which this one has none of.
    QCOMPARE(::unlink((odd + "/pipe.mdb").constData()), 0);
    QCOMPARE(::rmdir(odd.constData()), 0);
}

#ifdef Q_OS_WIN
// Windows names are UTF-16 and travel as their UTF-8: a folder that the ANSI code page cannot
// name (① is not in 1252, nor 한 in 932) must still be read, found missing and shown.
void TestReading::utf16Names()
{
    WorkDir dir;
    const QString folder = dir.path() + QStringLiteral("/配管 データ①한");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(write(folder + QStringLiteral("/pipe.mdb"), pipeTables()));
    QVERIFY(QDir::setCurrent(folder));
    QCOMPARE(QString::fromUtf8(nativepath::workingDirectory()), QDir::toNativeSeparators(folder));

    const auto r = readAll((folder + QStringLiteral("/pipe.mdb")).toUtf8(), tableNames());
    for (const QString &t : tableNames())
        QCOMPARE(r->error(t), ReadError::None);
    const QByteArray missing = (folder + QStringLiteral("/nothing.mdb")).toUtf8();
    QCOMPARE(readAll(missing, tableNames())->error(QStringLiteral("パイプ")), ReadError::FileNotFound);
    const QString message = readErrorMessage(ReadError::FileNotFound, missing, QStringLiteral("パイプ"));
    QVERIFY2(message.contains(QDir::toNativeSeparators(folder + QStringLiteral("/nothing.mdb"))), qPrintable(message));
}
#endif

void TestReading::folderGone()
{
    // No folder, no path: nothing is read from anywhere, and no reader is even started.
    DatabaseReader::setReaderProgram(QStringLiteral("/nonexistent/pipe-mdb-reader"));
    const auto r = readAll(QByteArray(), tableNames());
    DatabaseReader::setReaderProgram(QStringLiteral(PIPE_BIN_DIR "/pipe-mdb-reader"));
    for (const QString &t : tableNames()) {
        QCOMPARE(r->error(t), ReadError::FolderGone);
        QVERIFY(readErrorMessage(r->error(t), QByteArray(), t).contains(QStringLiteral("フォルダーがもう存在しません")));
    }
}

void TestReading::largeTableOpens()
{
    // Far more rows than any pipe table has. A table's limits grow with the file, so a valid
    // file is never taken for a runaway: here the time comes from the file's size alone.
    constexpr int rows = 200000;
    WorkDir dir;
    jet::Table t{QStringLiteral("パイプ"),
                 {{QStringLiteral("Ａ"), jet::ColumnType::Text, 20}, {QStringLiteral("Ｄ"), jet::ColumnType::Double, 0}},
                 {}};
    t.rows.reserve(rows);
    for (int i = 0; i < rows; ++i)
        t.rows << QList<QVariant>{QStringLiteral("A%1").arg(i), i + 0.5};
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), {t}));
    t.rows.clear();
    DatabaseReader::Limits limits = DatabaseReader::defaultLimits();
    limits.tableMs = 0;
    limits.tableMsPerMiB = 2000;
    const auto r = readAll(dir.file(QStringLiteral("pipe.mdb")), {QStringLiteral("パイプ")}, limits);
    QCOMPARE(r->error(QStringLiteral("パイプ")), ReadError::None);
    const CompactTable data = r->table(QStringLiteral("パイプ"));
    QCOMPARE(data.rowCount(), rows);
    QCOMPARE(data.text(0, 0), QStringLiteral("A0"));
    QCOMPARE(data.text(rows - 1, 0), QStringLiteral("A%1").arg(rows - 1));
    QCOMPARE(data.text(rows - 1, 1), QStringLiteral("%1.5").arg(rows - 1));
}

void TestReading::hangingFileIsCutOff()
{
    // libmdb never returns from reading the catalogue of this Jet 3 file, and its memory grows
    // without end: a property entry of length 0, as a zero-filled page gives, is read again and
    // again. The reader must be stopped, once, and the file called damaged.
    const QString path =
        QStringLiteral(PIPE_SOURCE_DIR "/fuzz/regressions/mdb/hang-catalog-properties-jet3.mdb");
    QVERIFY(QFile::exists(path));
    QElapsedTimer clock;
    clock.start();
    const auto r = readAll(path, tableNames(), shortLimits(2000));
    // It grows as it loops: the time or the memory limit stops it, whichever comes first.
    for (const QString &t : tableNames())
        QVERIFY(r->error(t) == ReadError::Hung || r->error(t) == ReadError::OverMemory);
    QVERIFY2(clock.elapsed() < 10000, "the reader was not stopped");
}

void TestReading::environmentIsIgnored()
{
    // An empty MDBPATH entry makes libmdb loop forever on a missing file; MDBICONV changes its
    // text. Neither may reach the reader.
    WorkDir dir;
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), pipeTables()));
    qputenv("MDBPATH", "/tmp::/usr");
    qputenv("MDBICONV", "ISO-8859-1");
    const auto missing = readAll(dir.file(QStringLiteral("nothing.mdb")), tableNames(), shortLimits());
    const auto present = readAll(dir.file(QStringLiteral("pipe.mdb")), tableNames());
    qunsetenv("MDBPATH");
    qunsetenv("MDBICONV");
    QCOMPARE(missing->error(QStringLiteral("パイプ")), ReadError::FileNotFound);
    QCOMPARE(present->error(QStringLiteral("パイプ")), ReadError::None);
    QCOMPARE(present->table(QStringLiteral("パイプ")).columns().first(), QStringLiteral("Ａ"));
}

void TestReading::guardedReader_data()
{
    // Whatever the reader process does, an answer comes within the limits: before the file's
    // status, for every table at once and from one start; after it, for the table being read,
    // while a new reader goes on with the others.
    QTest::addColumn<QString>("table"); // where it goes wrong; empty: before the status
    QTest::addColumn<QString>("then");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("starts");
    const QString grow = QStringLiteral(
        "exec python3 -c 'import time\nx = []\nfor _ in range(4000):\n    x.append(bytearray(1 << 20)); time.sleep(0.001)'");
    QTest::newRow("not installed") << QString() << QString() << int(ReadError::ReaderMissing) << 0;
    QTest::newRow("fails to run") << QString() << "exit 3" << int(ReadError::ReaderMissing) << 1;
    QTest::newRow("crashes at once") << QString() << "kill -SEGV $$" << int(ReadError::NotDatabase) << 1;
    QTest::newRow("prints garbage at once") << QString() << "echo garbage; exit 0" << int(ReadError::NotDatabase) << 1;
    QTest::newRow("ends without a word") << QString() << "exit 0" << int(ReadError::NotDatabase) << 1;
    QTest::newRow("hangs opening") << QString() << "exec sleep 60" << int(ReadError::Hung) << 1;
    QTest::newRow("grows opening") << QString() << grow << int(ReadError::OverMemory) << 1;
    QTest::newRow("hangs on a table") << "エルボ" << "exec sleep 60" << int(ReadError::TableHung) << 2;
    QTest::newRow("grows on a table") << "エルボ" << grow << int(ReadError::TableOverMemory) << 2;
    QTest::newRow("crashes on a table") << "エルボ" << "kill -SEGV $$" << int(ReadError::TableDamaged) << 2;
    QTest::newRow("garbage for a table") << "エルボ" << "printf 'garbage %.0s' {1..10}; exec sleep 60" << int(ReadError::TableDamaged) << 2;
    QTest::newRow("ends before a table") << "エルボ" << "exit 0" << int(ReadError::TableDamaged) << 2;
    QTest::newRow("hangs on the first table") << "パイプ" << "exec sleep 60" << int(ReadError::TableHung) << 2;
    QTest::newRow("hangs on the last table") << "異径チー" << "exec sleep 60" << int(ReadError::TableHung) << 1;
}

void TestReading::guardedReader()
{
    POSIX_ONLY("the misbehaving readers are shell scripts");
    QFETCH(QString, table);
    QFETCH(QString, then);
    QFETCH(int, error);
    QFETCH(int, starts);
    WorkDir dir;
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), pipeTables()));
    DatabaseReader::setReaderProgram(then.isEmpty() ? dir.file(QStringLiteral("no-reader"))
                                                    : misbehavingReader(dir.path(), table, then));
    QElapsedTimer clock;
    clock.start();
    // A reader that grows gets time enough to reach the memory limit first on a loaded machine.
    const bool grows = error == int(ReadError::OverMemory) || error == int(ReadError::TableOverMemory);
    DatabaseReader::Limits limits = shortLimits(grows ? 15000 : 2000);
    limits.residentBytes = 128 << 20;
    const auto r = readAll(dir.file(QStringLiteral("pipe.mdb")), tableNames(), limits);
    DatabaseReader::setReaderProgram(QStringLiteral(PIPE_BIN_DIR "/pipe-mdb-reader"));
    QVERIFY2(clock.elapsed() < (grows ? 40000 : 20000), qPrintable(QString::number(clock.elapsed())));
    const auto tables = pipeTables();
    for (const QString &t : tableNames()) {
        const bool hit = table.isEmpty() || t == table;
        QCOMPARE(int(r->error(t)), hit ? error : int(ReadError::None));
        if (!hit)
            QCOMPARE(r->table(t).text(0, 1), expected(tables, t, 0, QStringLiteral("Ｂ")));
        if (hit && !table.isEmpty())
            QVERIFY(readErrorMessage(r->error(t), QByteArray("/x/pipe.mdb"), t).contains(t));
    }
    QCOMPARE(readerStarts(dir.path()), starts);
}

void TestReading::budgetIsTheWindowsOwn_data()
{
    // A table's time grows with the file, as the window measures it: never with a size the reader
    // claims, nor with the holes of a sparse file. Each row would buy the hanging reader minutes.
    QTest::addColumn<QString>("table"); // the one the reader hangs on; empty: all, in turn
    QTest::addColumn<QString>("then");
    QTest::addColumn<qint64>("sparseSize");
    // A status frame that says "opened, 1 TiB", then silence.
    const QString claim = QStringLiteral(
        "printf 'EPIP\\x01\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\x01\\0\\0"
        "\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0'; exec sleep 60");
    QTest::newRow("the reader claims 1 TiB") << QString() << claim << qint64(0);
    QTest::newRow("a file made sparse to 1 GiB") << QStringLiteral("パイプ") << QStringLiteral("exec sleep 60")
                                                  << (qint64(1) << 30);
}

void TestReading::budgetIsTheWindowsOwn()
{
    POSIX_ONLY("the misbehaving readers are shell scripts");
    QFETCH(QString, table);
    QFETCH(QString, then);
    QFETCH(qint64, sparseSize);
    WorkDir dir;
    const QString path = dir.file(QStringLiteral("pipe.mdb"));
    QVERIFY(write(path, pipeTables()));
    if (sparseSize > 0)
        QVERIFY(QFile::resize(path, sparseSize));
    DatabaseReader::setReaderProgram(misbehavingReader(dir.path(), table, then));
    DatabaseReader::Limits limits = shortLimits(1000);
    limits.tableMsPerMiB = 250;
    QElapsedTimer clock;
    clock.start();
    const auto r = readAll(path, tableNames(), limits);
    DatabaseReader::setReaderProgram(QStringLiteral(PIPE_BIN_DIR "/pipe-mdb-reader"));
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    for (const QString &t : tableNames()) {
        const bool hit = table.isEmpty() || t == table;
        QCOMPARE(r->error(t), hit ? ReadError::TableHung : ReadError::None);
    }
}

void TestReading::stoppedFromOutside()
{
    POSIX_ONLY("the misbehaving readers are shell scripts");
    // Killed by someone else while it reads: that is what the message says, not a damaged file;
    // the tables after it are read by a new reader.
    WorkDir dir;
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), pipeTables()));
    DatabaseReader::setReaderProgram(misbehavingReader(dir.path(), QStringLiteral("エルボ"), QStringLiteral("kill -KILL $$")));
    const auto r = readAll(dir.file(QStringLiteral("pipe.mdb")), tableNames(), shortLimits(5000));
    DatabaseReader::setReaderProgram(QStringLiteral(PIPE_BIN_DIR "/pipe-mdb-reader"));
    for (const QString &t : tableNames())
        QCOMPARE(r->error(t), t == QStringLiteral("エルボ") ? ReadError::TableStopped : ReadError::None);
    QVERIFY(readErrorMessage(ReadError::TableStopped, QByteArray("/x/pipe.mdb"), QStringLiteral("エルボ"))
                .contains(QStringLiteral("外部から停止")));
}

void TestReading::childKeepsNothingOfTheWindow()
{
    POSIX_ONLY("the misbehaving readers are shell scripts");
    // A descriptor the window holds without close-on-exec does not reach the reader, and what
    // a hung reader started goes with it when it is stopped.
    WorkDir dir;
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), pipeTables()));
    const int inherited = ::open("/dev/null", O_RDONLY); // no O_CLOEXEC, on purpose
    QVERIFY(inherited >= 3);
    const QString then = QStringLiteral("ls /proc/$$/fd > '%1/fds'; sleep 60 & echo $! > '%1/started'; exec sleep 60")
                             .arg(dir.path());
    DatabaseReader::setReaderProgram(misbehavingReader(dir.path(), QString(), then));
    const auto r = readAll(dir.file(QStringLiteral("pipe.mdb")), tableNames(), shortLimits(1000));
    DatabaseReader::setReaderProgram(QStringLiteral(PIPE_BIN_DIR "/pipe-mdb-reader"));
    ::close(inherited);
    QCOMPARE(r->error(QStringLiteral("パイプ")), ReadError::Hung);

    const QList<QByteArray> fds = contents(dir.file(QStringLiteral("fds"))).split('\n');
    QVERIFY(fds.contains("1"));
    QVERIFY2(!fds.contains(QByteArray::number(inherited)), contents(dir.file(QStringLiteral("fds"))).constData());
    const QByteArray started = contents(dir.file(QStringLiteral("started"))).trimmed();
    QVERIFY(!started.isEmpty());
    // Gone, or a zombie its new parent has yet to reap.
    const QString stat = QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(started));
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(stat) || contents(stat).contains(") Z "), 5000);
}

// The reader is background work: it runs at a lower priority, so that a large file never slows
// the window's drawing, and the window's own priority stays as it was.
void TestReading::readerYieldsToTheWindow()
{
#ifdef Q_OS_WIN
    QSKIP("Windows starts the reader at below-normal priority, which wine does not show");
#else
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, 0);
    QCOMPARE(errno, 0);
    if (own >= 10)
        QSKIP("the test itself runs at background priority");
    WorkDir dir;
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), pipeTables()));
    // Taken by the reader's own process (the script execs the reader), before it reads.
    const QString then = QStringLiteral("nice > '%1/nice'").arg(dir.path());
    DatabaseReader::setReaderProgram(misbehavingReader(dir.path(), QString(), then));
    const auto r = readAll(dir.file(QStringLiteral("pipe.mdb")), tableNames(), shortLimits());
    DatabaseReader::setReaderProgram(QStringLiteral(PIPE_BIN_DIR "/pipe-mdb-reader"));
    for (const QString &t : tableNames())
        QCOMPARE(r->error(t), ReadError::None);
    QCOMPARE(contents(dir.file(QStringLiteral("nice"))).trimmed(), QByteArray("10"));
    QCOMPARE(::getpriority(PRIO_PROCESS, 0), own);
#endif
}

void TestReading::busyWindowIsNoHang()
{
    // The window is busy past the reader's deadline (building itself on a slow machine) while
    // the reader has long finished: the answer waiting in the pipe counts, not the clock.
    WorkDir dir;
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), pipeTables()));
    DatabaseReader reader;
    reader.setLimits(shortLimits(200));
    for (const QString &t : tableNames())
        reader.addTable(t);
    QSignalSpy done(&reader, &DatabaseReader::finished);
    reader.start(QFile::encodeName(dir.file(QStringLiteral("pipe.mdb"))));
    QThread::msleep(1500); // no events: the window is busy
    QVERIFY(done.wait(10000));
    for (const QString &t : tableNames())
        QCOMPARE(reader.error(t), ReadError::None);
}

void TestReading::framesSurviveAnySplit()
{
    // The window takes the reader's output in whatever pieces the pipe gives: the same frames
    // come out of one piece, of single bytes, and of odd-sized pieces.
    WorkDir dir;
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), pipeTables(5)));
    ReadError error = ReadError::None;
    auto file = AccessFile::open(QFile::encodeName(dir.file(QStringLiteral("pipe.mdb"))), &error);
    QVERIFY(file);
    CompactTable pipes;
    QCOMPARE(file->readTable(QStringLiteral("パイプ"), &pipes), ReadError::None);
    QByteArray stream;
    const readerprotocol::Sink sink = [&](const char *d, qsizetype n) { stream.append(d, n); return true; };
    QVERIFY(readerprotocol::writeStatus(sink, ReadError::None, 1234));
    QVERIFY(readerprotocol::writeTable(sink, 0, ReadError::None, pipes));
    QVERIFY(readerprotocol::writeTable(sink, 1, ReadError::TableMissing, CompactTable()));
    for (const qsizetype piece : {stream.size(), qsizetype(1), qsizetype(7), qsizetype(4093)}) {
        readerprotocol::FrameDecoder decoder;
        QList<readerprotocol::Frame> frames;
        for (qsizetype at = 0; at < stream.size();) {
            const qsizetype n = std::min({piece, stream.size() - at, decoder.spaceSize()});
            std::memcpy(decoder.space(), stream.constData() + at, std::size_t(n));
            QVERIFY(decoder.advance(n));
            at += n;
            if (auto f = decoder.takeFrame())
                frames << std::move(*f);
        }
        QCOMPARE(frames.size(), 3);
        QCOMPARE(frames[0].kind, readerprotocol::FrameKind::Status);
        QCOMPARE(frames[0].fileSize, qint64(1234));
        QCOMPARE(frames[1].table, 0u);
        QVERIFY(frames[1].data == pipes);
        QCOMPARE(frames[2].error, ReadError::TableMissing);
        QCOMPARE(frames[2].data.rowCount(), 0);
    }
}

void TestReading::badFrames_data()
{
    // A frame made of one small table, then spoiled. Offsets into it: the head is 40 bytes,
    // then the names "Ａ\0Ｂ\0" (8 bytes), the cells' ends (4 x 4 bytes), the pool.
    QTest::addColumn<QString>("spoil");
    QTest::newRow("cut in the head") << "cut:20";
    QTest::newRow("cut in the names") << "cut:44";
    QTest::newRow("cut in the cells") << "cut:50";
    QTest::newRow("cut in the pool") << "cut:-1";
    QTest::newRow("bad magic") << "byte:0";
    QTest::newRow("unknown kind") << "u32:4:9";
    QTest::newRow("error out of range") << "u32:8:999";
    QTest::newRow("error and cells") << "u32:8:6";
    QTest::newRow("too many columns") << "u32:24:100000";
    QTest::newRow("rows that would wrap") << "u32:28:4294967295";
    QTest::newRow("more names than columns") << "u32:24:1";
    QTest::newRow("a name without its end") << "byte:47";
    QTest::newRow("ends out of order") << "u32:56:1";
    QTest::newRow("end past the pool") << "u32:60:4096";
    QTest::newRow("NULL with text") << "u32:52:2147483651";
    QTest::newRow("pool not UTF-8") << "byte:-1";
    QTest::newRow("pool size lies") << "u32:36:3";
    QTest::newRow("larger than allowed") << "max:64";
    QTest::newRow("rows without columns") << "u32:24:0;u32:28:2147483647;u32:32:0;u32:36:0;cut:40";
    QTest::newRow("rows past the cap") << "u32:28:1048577";
    QTest::newRow("cells past 64 bits") << "u32:24:4294967295;u32:28:4294967295";
}

void TestReading::badFrames()
{
    QFETCH(QString, spoil);
    CompactTableBuilder builder({QStringLiteral("Ａ"), QStringLiteral("Ｂ")});
    builder.append(QStringLiteral("15"));
    builder.appendNull();
    builder.append(QStringLiteral("20"));
    builder.append(QStringLiteral("3/4"));
    const CompactTable table = builder.take();
    QByteArray frame = tableFrame(table);
    QCOMPARE(frame.size(), 40 + 8 + 16 + 7);

    readerprotocol::FrameDecoder decoder;
    bool waits = false; // a frame cut short is not refused: its bytes may still come
    for (const QString &change : spoil.split(QLatin1Char(';'))) {
        const QStringList parts = change.split(QLatin1Char(':'));
        auto at = [&](const QString &s) { const int i = s.toInt(); return i < 0 ? frame.size() + i : i; };
        if (parts[0] == QLatin1String("cut")) {
            frame.truncate(at(parts[1]));
            waits = at(parts[1]) < 40 || spoil == change;
        } else if (parts[0] == QLatin1String("byte")) {
            frame[at(parts[1])] = char(0xFF);
        } else if (parts[0] == QLatin1String("u32")) {
            const quint32 v = parts[2].toUInt();
            std::memcpy(frame.data() + at(parts[1]), &v, 4);
        } else if (parts[0] == QLatin1String("max")) {
            decoder.setMaxFrameBytes(parts[1].toInt());
        }
    }
    int taken = 0;
    QVERIFY(!decoder.feed(frame, [&](readerprotocol::Frame &&) { ++taken; }));
    QCOMPARE(taken, 0);
    QVERIFY(!decoder.takeFrame());
    QCOMPARE(decoder.hasFailed(), !waits);

    // The unspoilt frame passes, so that each row above fails for its own reason.
    readerprotocol::FrameDecoder clean;
    QVERIFY(clean.feed(tableFrame(table), [&](readerprotocol::Frame &&f) { QVERIFY(f.data == table); ++taken; }));
    QCOMPARE(taken, 1);
}

QTEST_GUILESS_MAIN(TestReading)
#include "tst_reading.moc"
