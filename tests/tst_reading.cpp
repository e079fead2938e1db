// Reading pipe.mdb through the guarded reader: both Jet versions, Japanese text, real Access
// files, and every way a file can fail to open.
#include "accessfile.h"
#include "databasereader.h"
#include "fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <unistd.h>

using namespace fixtures;

namespace {

DatabaseResult readAll(const QString &path, const QStringList &tables, int timeoutMs = 5000)
{
    DatabaseReader reader;
    reader.setLimits({timeoutMs, 512ll * 1024 * 1024});
    for (const QString &t : tables)
        reader.addTable(t);
    return reader.result(path);
}

QString sharedFile(const char *name)
{
    return QStringLiteral(PIPE_SHARED_DIR "/real-mdb/") + QLatin1String(name);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestReading : public QObject
{
    Q_OBJECT
private slots:
    void readsPipeTables_data();
    void readsPipeTables();
    void japaneseTextJet3();
    void valuesAsStored();
    void realAccessFiles_data();
    void realAccessFiles();
    void failures_data();
    void failures();
    void missingTableFailsOnlyThatTable();
    void hangingFileIsCutOff();
    void environmentIsIgnored();
    void guardedReader_data();
    void guardedReader();
};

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
    const DatabaseResult r = readAll(dir.file(QStringLiteral("pipe.mdb")), tableNames());
    QCOMPARE(r.fileError, ReadError::None);
    for (const jet::Table &t : tables) {
        const TableResult tr = r.tables.value(t.name);
        QCOMPARE(tr.error, ReadError::None);
        QCOMPARE(tr.data.rows.size(), 4);
        QCOMPARE(tr.data.columns.size(), t.columns.size());
        for (int c = 0; c < t.columns.size(); ++c) {
            QCOMPARE(tr.data.columns[c], t.columns[c].name);
            for (int row = 0; row < 4; ++row)
                QCOMPARE(tr.data.rows[row][c], expected(tables, t.name, row, t.columns[c].name));
        }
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
    const DatabaseResult r = readAll(dir.file(QStringLiteral("pipe.mdb")), {QStringLiteral("エルボ")});
    const TableResult tr = r.tables.value(QStringLiteral("エルボ"));
    QCOMPARE(tr.error, ReadError::None);
    QCOMPARE(tr.data.columns, QStringList{QStringLiteral("Ａ")});
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(tr.data.rows[i][0], texts[i]);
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
        const DatabaseResult r = readAll(dir.file(QStringLiteral("pipe.mdb")), {QStringLiteral("パイプ")});
        const TableData d = r.tables.value(QStringLiteral("パイプ")).data;
        QCOMPARE(d.rows.size(), 4);
        QCOMPARE(d.rows[0], (QStringList{QStringLiteral("<b>x</b>"), QStringLiteral("21.7"), QStringLiteral("7")}));
        QVERIFY(d.rows[1][0].isNull() && d.rows[1][1].isNull() && d.rows[1][2].isNull());
        QCOMPARE(d.rows[2][0], version == jet::Version::Jet3 ? QString(255, QLatin1Char('x')) : longText);
        QCOMPARE(d.rows[2][1], QStringLiteral("0.0000001"));
        QCOMPARE(d.rows[2][2], QStringLiteral("-2147483648"));
        QCOMPARE(d.rows[3][1], QStringLiteral("-0"));
        QCOMPARE(d.rows[3][2], QStringLiteral("0"));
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
    const DatabaseResult r = readAll(file, {table});
    QCOMPARE(r.fileError, ReadError::None);
    const TableData d = r.tables.value(table).data;
    QCOMPARE(d.columns, columns);
    QCOMPARE(d.rows.size(), 2);
    QCOMPARE(d.rows.last(), lastRow);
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
        if (::geteuid() == 0)
            QSKIP("permissions do not bind root");
        writeBytes(path, "x");
        QFile::setPermissions(path, QFileDevice::Permissions());
    } else if (kind == QLatin1String("empty")) {
        writeBytes(path, {});
    } else if (kind == QLatin1String("text")) {
        writeBytes(path, "Ａ,Ｂ\n15,1/2\n");
    } else if (kind == QLatin1String("zeros")) {
        writeBytes(path, QByteArray(8192, '\0'));
    } else if (kind == QLatin1String("cut4096")) {
        QVERIFY(write(path, pipeTables()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(4096));
    }
    const DatabaseResult r = readAll(path, tableNames());
    QCOMPARE(int(r.fileError), error);
    for (const QString &t : tableNames())
        QCOMPARE(int(r.errorFor(t)), error);
    QVERIFY(readErrorMessage(r.fileError, path, tableNames().first()).contains(path));
}

void TestReading::missingTableFailsOnlyThatTable()
{
    WorkDir dir;
    auto tables = pipeTables();
    tables.removeAt(2); // エルボ
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), tables));
    const DatabaseResult r = readAll(dir.file(QStringLiteral("pipe.mdb")), tableNames());
    QCOMPARE(r.fileError, ReadError::None);
    QCOMPARE(r.errorFor(QStringLiteral("エルボ")), ReadError::TableMissing);
    QCOMPARE(r.errorFor(QStringLiteral("パイプ")), ReadError::None);
    const QString message = readErrorMessage(ReadError::TableMissing, dir.file(QStringLiteral("pipe.mdb")), QStringLiteral("エルボ"));
    QVERIFY(message.contains(QStringLiteral("エルボ")));
}

void TestReading::hangingFileIsCutOff()
{
    // libmdb never returns from reading the catalogue of this Access 97 file cut short, and its
    // memory grows without end; the reader must be stopped and the file called damaged.
    const QString source = sharedFile("testV1997.mdb");
    if (!QFile::exists(source))
        QSKIP("the shared Access files are not beside the project");
    WorkDir dir;
    QFile in(source);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // Cut at 100,000 bytes and padded with zeros to whole pages, which is what libmdb reads past
    // the end of a cut file anyway; a file that ends inside a page is refused before libmdb.
    QByteArray bytes = in.read(100000);
    bytes.append(QByteArray(2048 - bytes.size() % 2048, '\0'));
    writeBytes(dir.file(QStringLiteral("pipe.mdb")), bytes);
    QElapsedTimer clock;
    clock.start();
    const DatabaseResult r = readAll(dir.file(QStringLiteral("pipe.mdb")), tableNames(), 2000);
    QCOMPARE(r.fileError, ReadError::Hung);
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
    const DatabaseResult missing = readAll(dir.file(QStringLiteral("nothing.mdb")), tableNames(), 3000);
    const DatabaseResult present = readAll(dir.file(QStringLiteral("pipe.mdb")), tableNames());
    qunsetenv("MDBPATH");
    qunsetenv("MDBICONV");
    QCOMPARE(missing.fileError, ReadError::FileNotFound);
    QCOMPARE(present.errorFor(QStringLiteral("パイプ")), ReadError::None);
    QCOMPARE(present.tables.value(QStringLiteral("パイプ")).data.columns.first(), QStringLiteral("Ａ"));
}

void TestReading::guardedReader_data()
{
    // Whatever the reader process does, the window gets an answer within the limits.
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("error");
    QTest::newRow("not installed") << QString() << int(ReadError::ReaderMissing);
    QTest::newRow("fails") << "exit 3" << int(ReadError::Hung);
    QTest::newRow("crashes") << "kill -SEGV $$" << int(ReadError::Hung);
    QTest::newRow("prints garbage") << "echo garbage" << int(ReadError::Hung);
    QTest::newRow("hangs") << "exec sleep 60" << int(ReadError::Hung);
    QTest::newRow("grows without end") << "exec python3 -c 'x = [bytearray(1 << 20) for _ in range(4000)]; import time; time.sleep(60)'"
                                       << int(ReadError::Hung);
}

void TestReading::guardedReader()
{
    QFETCH(QString, script);
    QFETCH(int, error);
    WorkDir dir;
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), pipeTables()));
    const QString program = dir.file(QStringLiteral("reader.sh"));
    if (!script.isEmpty()) {
        writeBytes(program, "#!/bin/sh\n" + script.toUtf8() + "\n");
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    DatabaseReader::setReaderProgram(program);
    QElapsedTimer clock;
    clock.start();
    DatabaseReader reader;
    reader.setLimits({2000, 256ll * 1024 * 1024});
    reader.addTable(QStringLiteral("パイプ"));
    const DatabaseResult r = reader.result(dir.file(QStringLiteral("pipe.mdb")));
    DatabaseReader::setReaderProgram(QStringLiteral(PIPE_BIN_DIR "/pipe-mdb-reader"));
    QCOMPARE(int(r.fileError), error);
    QVERIFY(clock.elapsed() < 8000);
}

QTEST_GUILESS_MAIN(TestReading)
#include "tst_reading.moc"
