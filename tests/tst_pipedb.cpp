// pipe-db as users run it: CSV folders built into Access files and exported back, the errors
// it reports for bad input, and the CSV reading underneath.
#include "csv.h"
#include "pipedb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MDB_JET3_CHARSET"), QStringLiteral("CP932")); // for the mdbtools CLI
    env.remove(QStringLiteral("MDBICONV"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

Run pipeDb(const QStringList &args) { return run(QStringLiteral(PIPE_DB_PROGRAM), args); }

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files as `pipe-db export` writes them: shortest number texts, fields quoted only when needed,
// LF line ends. Built back and exported again they must come out byte for byte the same.
QHash<QString, QByteArray> roundTripFiles(bool jet3)
{
    QHash<QString, QByteArray> files;
    const QByteArray longText = jet3 ? QString(127, QChar(0x30A2)).toUtf8() + "x" : QString(255, QChar(0x5BF8)).toUtf8(); // 寸
    files[QStringLiteral("パイプ")] =
        "Ａ,Ｂ,Ｄ,SGP_t,備考\n"
        "15,1/2,21.7,2.8,溶接式\n"
        "6,1/8,0.1,,\n"
        "8,1/4,0.0000001,-0,\"カンマ, と \"\"引用符\"\"\n改行\"\n"
        "10,3/8,12345678.9,1E-08," + longText + "\n"
        ",,,,\n"
        "0015,20x15,-21.75,1E+20," + QByteArray(255, 'z') + "\n";
    files[QStringLiteral("空の表")] = "名前,値\n";
    QByteArray big = "番号,寸法,名称\n";
    for (int r = 0; r < 5000; ++r)
        big += QByteArray::number(r) + "," + QByteArray::number(r) + ".5,行" + QByteArray::number(r) + "\n";
    files[QStringLiteral("多数")] = big;
    return files;
}

} // namespace

class TestPipeDb : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void columnTypes();
    void sampleData();
    void rejectsBadInput_data();
    void rejectsBadInput();
    void exportErrors();
    void commandLine_data();
    void commandLine();
    void progressForLargeInput();
    void parseCsv_data();
    void parseCsv();
};

void TestPipeDb::roundTrip_data()
{
    QTest::addColumn<bool>("jet3");
    QTest::newRow("jet4") << false;
    QTest::newRow("jet3") << true;
}

void TestPipeDb::roundTrip()
{
    QFETCH(bool, jet3);
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in"));
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString db = dir.filePath(QStringLiteral("pipe.mdb"));
    QDir().mkpath(in);
    const QHash<QString, QByteArray> files = roundTripFiles(jet3);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeFile(in + QLatin1Char('/') + it.key() + QStringLiteral(".csv"), it.value());

    QStringList buildArgs{QStringLiteral("build"), in, QStringLiteral("-o"), db};
    if (jet3)
        buildArgs << QStringLiteral("--jet3");
    Run r = pipeDb(buildArgs);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = pipeDb({QStringLiteral("export"), db, QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), files.size());
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QCOMPARE(QString::fromUtf8(readFile(out + QLatin1Char('/') + it.key() + QStringLiteral(".csv"))), QString::fromUtf8(it.value()));

    // mdbtools' own tools list the same tables (in file-name order) and export the same values.
    r = run(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), db});
    QCOMPARE(r.out, QStringLiteral("パイプ\n多数\n空の表\n"));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        r = run(QStringLiteral("mdb-export"), {db, it.key()});
        QCOMPARE(r.exitCode, 0);
        QList<csv::Record> theirs, ours;
        csv::ParseError error;
        QVERIFY(csv::parse(r.out.toUtf8(), &theirs, &error));
        QVERIFY(csv::parse(it.value(), &ours, &error));
        QCOMPARE(theirs.size(), ours.size());
        for (int i = 0; i < ours.size(); ++i) {
            QCOMPARE(theirs[i].fields.size(), ours[i].fields.size());
            for (int c = 0; c < ours[i].fields.size(); ++c) {
                const QString &a = theirs[i].fields[c];
                const QString &b = ours[i].fields[c];
                double x, y;
                // mdb-export prints doubles with %.16g: compare them as numbers.
                if (c > 0 && i > 0 && pipedb::parseNumber(b, &y) && pipedb::parseNumber(a, &x) && !pipedb::isAlwaysText(ours[0].fields[c]))
                    QCOMPARE(x, y);
                else
                    QCOMPARE(a, b);
            }
        }
    }
}

void TestPipeDb::columnTypes()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("t.csv")),
              "Ａ,Ｂ,num,mixed,empty,exp,signs,fraction\n"
              "15,1,1,1,,1E+20,+1,1/2\n"
              "20,2,2.5,x,,2e-3,-.5,3/4\n");
    const QString db = dir.filePath(QStringLiteral("t.mdb"));
    QCOMPARE(pipeDb({QStringLiteral("build"), dir.path(), QStringLiteral("-o"), db}).exitCode, 0);
    const QString schema = run(QStringLiteral("mdb-schema"), {db}).out;
    const QList<std::pair<QString, QString>> expected = {
        {QStringLiteral("Ａ"), QStringLiteral("Text")},   {QStringLiteral("Ｂ"), QStringLiteral("Text")},
        {QStringLiteral("num"), QStringLiteral("Double")}, {QStringLiteral("mixed"), QStringLiteral("Text")},
        {QStringLiteral("empty"), QStringLiteral("Double")}, {QStringLiteral("exp"), QStringLiteral("Double")},
        {QStringLiteral("signs"), QStringLiteral("Double")}, {QStringLiteral("fraction"), QStringLiteral("Text")},
    };
    for (const auto &[column, type] : expected)
        QVERIFY2(schema.contains(QRegularExpression(QStringLiteral("\\[%1\\]\\s+%2").arg(column, type))), qPrintable(column + QLatin1Char('\n') + schema));
}

// The shipped JIS tables build, and every value comes back: text as written, numbers as the same
// double (the files write "2.0", the database gives "2").
void TestPipeDb::sampleData()
{
    QTemporaryDir dir;
    const QString jis = QStringLiteral(PIPE_SOURCE_DIR "/data/jis");
    for (bool jet3 : {false, true}) {
        const QString db = dir.filePath(jet3 ? QStringLiteral("jet3.mdb") : QStringLiteral("jet4.mdb"));
        const QString out = dir.filePath(jet3 ? QStringLiteral("out3") : QStringLiteral("out4"));
        QStringList args{QStringLiteral("build"), jis, QStringLiteral("-o"), db};
        if (jet3)
            args << QStringLiteral("--jet3");
        Run r = pipeDb(args);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        r = pipeDb({QStringLiteral("export"), db, QStringLiteral("-o"), out});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList tables{QStringLiteral("エルボ"), QStringLiteral("パイプ"), QStringLiteral("レジューサ"),
                                 QStringLiteral("同径チー"), QStringLiteral("異径チー")};
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList(tables).replaceInStrings(QRegularExpression(QStringLiteral("$")), QStringLiteral(".csv")));
        for (const QString &t : tables) {
            QList<csv::Record> source, back;
            csv::ParseError error;
            QVERIFY(csv::parse(readFile(jis + QLatin1Char('/') + t + QStringLiteral(".csv")), &source, &error));
            QVERIFY(csv::parse(readFile(out + QLatin1Char('/') + t + QStringLiteral(".csv")), &back, &error));
            QCOMPARE(back.size(), source.size());
            for (int i = 0; i < source.size(); ++i)
                for (int c = 0; c < source[i].fields.size(); ++c) {
                    const QString &a = source[i].fields[c];
                    const QString &b = back[i].fields.value(c);
                    double x, y;
                    if (i > 0 && !pipedb::isAlwaysText(source[0].fields[c]) && pipedb::parseNumber(a, &x)) {
                        QVERIFY2(pipedb::parseNumber(b, &y) && x == y, qPrintable(t + QLatin1Char(' ') + a + QLatin1String(" -> ") + b));
                    } else {
                        QCOMPARE(b, a);
                    }
                }
        }
    }
}

void TestPipeDb::rejectsBadInput_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("jet3");
    QTest::addColumn<int>("line"); // 0: the message names the file only
    QTest::addColumn<QString>("message");

    QTest::newRow("ragged row") << "t.csv" << QByteArray("a,b\n1,2\n3\n4,5\n") << false << 3 << "1 fields; the header has 2";
    QTest::newRow("too many fields") << "t.csv" << QByteArray("a,b\n1,2,3\n") << false << 2 << "3 fields";
    QTest::newRow("duplicate column") << "t.csv" << QByteArray("Ｄ,x,Ｄ\n1,2,3\n") << false << 1 << "appears twice";
    QTest::newRow("duplicate ignoring case") << "t.csv" << QByteArray("abc,ABC\n1,2\n") << false << 1 << "appears twice";
    QTest::newRow("empty column name") << "t.csv" << QByteArray("a,,c\n1,2,3\n") << false << 1 << "column 2 has no name";
    QTest::newRow("column name of 65") << "t.csv" << QByteArray("a," + QByteArray(65, 'n') + "\n1,2\n") << false << 1 << "65 characters";
    QTest::newRow("text of 256") << "t.csv" << QByteArray("a,b\n1,x\n2," + QByteArray(256, 'y') + "\n") << false << 3 << "256 characters";
    QTest::newRow("jet3 text of 256 bytes") << "t.csv" << QByteArray("a,b\n1,x\n2," + QString(128, QChar(0x30A2)).toUtf8() + "\n") << true << 3 << "256 bytes";
    QTest::newRow("invalid UTF-8") << "t.csv" << QByteArray("a,b\n1,x\n2,\xff\xfe\n") << false << 3 << "not valid UTF-8";
    QTest::newRow("overlong UTF-8") << "t.csv" << QByteArray("a,b\n1,\xc0\xaf\n") << false << 2 << "not valid UTF-8";
    QTest::newRow("jet3 not in code page 932") << "t.csv" << QByteArray("a,b\n1,x\n2,한국\n") << true << 3 << "code page 932";
    QTest::newRow("jet3 name not in code page 932") << "t.csv" << QByteArray("a,ü\n1,2\n") << true << 1 << "code page 932";
    QTest::newRow("line after a quoted line break") << "t.csv" << QByteArray("a,b\n\"x\ny\",1\n2\n") << false << 4 << "1 fields";
    QTest::newRow("unclosed quote") << "t.csv" << QByteArray("a,b\n1,2\n3,\"open\n4,5\n") << false << 3 << "not closed";
    QTest::newRow("quote inside a field") << "t.csv" << QByteArray("a,b\n1,2\"3\n") << false << 2 << "quote inside";
    QTest::newRow("empty file") << "t.csv" << QByteArray() << false << 0 << "file is empty";
    QTest::newRow("table name of 65") << QString(65, QChar(0x8868)) + ".csv" << QByteArray("a\n1\n") << false << 0 << "65 characters";
    QTest::newRow("row over a page") << "t.csv"
                                     << QByteArray("a,b,c,d,e,f,g,h,i\n1,2,3,4,5,6,7,8,9\n" + (QString(255, QChar(0x5BF8)) + QLatin1Char(',')).repeated(8).toUtf8()
                                                   + QString(255, QChar(0x5BF8)).toUtf8() + "\n")
                                     << false << 3 << "a page holds at most";
}

void TestPipeDb::rejectsBadInput()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(bool, jet3);
    QFETCH(int, line);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in"));
    QDir().mkpath(in);
    writeFile(in + QLatin1Char('/') + file, content);
    writeFile(in + QStringLiteral("/good.csv"), "x,y\n1,2\n"); // a good file does not rescue a bad one
    const QString db = dir.filePath(QStringLiteral("out.mdb"));
    QStringList args{QStringLiteral("build"), in, QStringLiteral("-o"), db};
    if (jet3)
        args << QStringLiteral("--jet3");
    const Run r = pipeDb(args);
    QCOMPARE(r.exitCode, 1);
    const QString where = in + QLatin1Char('/') + file + (line ? QStringLiteral(":%1: ").arg(line) : QStringLiteral(": "));
    QVERIFY2(r.err.startsWith(QStringLiteral("pipe-db: ") + where), qPrintable(r.err));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestPipeDb::exportErrors()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    Run r = pipeDb({QStringLiteral("export"), dir.filePath(QStringLiteral("missing.mdb")), QStringLiteral("-o"), out});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("missing.mdb")), qPrintable(r.err));
    const QString text = dir.filePath(QStringLiteral("notes.mdb"));
    writeFile(text, "not a database at all");
    r = pipeDb({QStringLiteral("export"), text, QStringLiteral("-o"), out});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!QFileInfo::exists(out));
}

void TestPipeDb::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // expected in stdout (exit 0) or stderr
    QTest::newRow("help") << QStringList{"--help"} << 0 << "pipe-db build DIR -o FILE [--jet3]";
    QTest::newRow("help after a command") << QStringList{"build", "-h"} << 0 << "pipe-db export FILE -o DIR";
    QTest::newRow("nothing") << QStringList{} << 2 << "no command";
    QTest::newRow("unknown command") << QStringList{"make", "x", "-o", "y"} << 2 << "unknown command";
    QTest::newRow("no output") << QStringList{"build", "x"} << 2 << "-o is required";
    QTest::newRow("-o without a path") << QStringList{"build", "x", "-o"} << 2 << "needs a path";
    QTest::newRow("jet3 on export") << QStringList{"export", "x", "-o", "y", "--jet3"} << 2 << "unknown option --jet3";
    QTest::newRow("two folders") << QStringList{"build", "x", "y", "-o", "z"} << 2 << "takes one folder";
    QTest::newRow("missing folder") << QStringList{"build", "/nonexistent/dir", "-o", "/tmp/x.mdb"} << 1 << "no such folder";
}

void TestPipeDb::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    const Run r = pipeDb(args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2((exitCode == 0 ? r.out : r.err).contains(output), qPrintable(r.out + r.err));
}

void TestPipeDb::progressForLargeInput()
{
    QTemporaryDir dir;
    QByteArray big = "n,x\n";
    for (int r = 0; r < 20000; ++r)
        big += QByteArray::number(r) + ",ok\n";
    writeFile(dir.filePath(QStringLiteral("big.csv")), big);
    const Run r = pipeDb({QStringLiteral("build"), dir.path(), QStringLiteral("-o"), dir.filePath(QStringLiteral("big.mdb"))});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.contains(QStringLiteral("pipe-db: writing ")) && r.err.contains(QStringLiteral("20000 rows")), qPrintable(r.err));
    const Run small = pipeDb({QStringLiteral("build"), QStringLiteral(PIPE_SOURCE_DIR "/data/jis"), QStringLiteral("-o"),
                              dir.filePath(QStringLiteral("small.mdb"))});
    QCOMPARE(small.exitCode, 0);
    QCOMPARE(small.err, QString()); // quiet for ordinary inputs
}

void TestPipeDb::parseCsv_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::addColumn<QList<int>>("lines");
    const QString null;
    QTest::newRow("LF") << QByteArray("a,b\n1,2\n") << QList<QStringList>{{"a", "b"}, {"1", "2"}} << QList<int>{1, 2};
    QTest::newRow("CRLF, no final line end") << QByteArray("a,b\r\n1,2") << QList<QStringList>{{"a", "b"}, {"1", "2"}} << QList<int>{1, 2};
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF" "a\n1\n") << QList<QStringList>{{"a"}, {"1"}} << QList<int>{1, 2};
    QTest::newRow("empty fields are null") << QByteArray("a,b,c\n,\"\",\n") << QList<QStringList>{{"a", "b", "c"}, {null, null, null}} << QList<int>{1, 2};
    QTest::newRow("trailing comma at the end") << QByteArray("a,b\n1,") << QList<QStringList>{{"a", "b"}, {"1", null}} << QList<int>{1, 2};
    QTest::newRow("quotes, commas, line breaks") << QByteArray("\"a\"\"q\",\"x,y\"\n\"l1\r\nl2\",z\n3,4\n")
                                                 << QList<QStringList>{{"a\"q", "x,y"}, {"l1\r\nl2", "z"}, {"3", "4"}} << QList<int>{1, 2, 4};
    QTest::newRow("lone CR stays in the field") << QByteArray("a\rb,c\n") << QList<QStringList>{{"a\rb", "c"}} << QList<int>{1};
}

void TestPipeDb::parseCsv()
{
    QFETCH(QByteArray, data);
    QFETCH(QList<QStringList>, records);
    QFETCH(QList<int>, lines);
    QList<csv::Record> parsed;
    csv::ParseError error;
    QVERIFY2(csv::parse(data, &parsed, &error), qPrintable(error.message));
    QCOMPARE(parsed.size(), records.size());
    for (int i = 0; i < records.size(); ++i) {
        QCOMPARE(parsed[i].fields, records[i]);
        for (int c = 0; c < records[i].size(); ++c)
            QCOMPARE(parsed[i].fields[c].isNull(), records[i][c].isNull());
        QCOMPARE(parsed[i].line, lines[i]);
    }
    // What formatRecord writes parses back to the same fields.
    QByteArray again;
    for (const QStringList &r : records)
        again += csv::formatRecord(r);
    QList<csv::Record> reparsed;
    QVERIFY(csv::parse(again, &reparsed, &error));
    for (int i = 0; i < records.size(); ++i)
        QCOMPARE(reparsed[i].fields, records[i]);
}

QTEST_GUILESS_MAIN(TestPipeDb)
#include "tst_pipedb.moc"
