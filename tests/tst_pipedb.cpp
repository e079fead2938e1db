// pipe-db as users run it: CSV folders built into Access files and exported back, the checks
// against what the program reads, the messages for bad input, and the CSV reading underneath.
#include "check.h"
#include "csv.h"
#include "diagnostics.h"
#include "jetwriter.h"
#include "pipedb.h"
#include "schema.h"
#include "types.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <iconv.h>

#include <cstring>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The result of one child run. exitCode stays −1 if the child timed out, was killed or crashed, so
// a test expecting 0, 1 or 2 fails.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the program and waits up to 120 seconds. Standard output and standard error are read as
// UTF-8 only once it has finished.
Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MDB_JET3_CHARSET"), QStringLiteral("CP932")); // for the mdbtools CLI
    // Removed so that a value set in the test's own environment does not reach the child.
    env.remove(QStringLiteral("MDBICONV"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    // On timeout the Run is returned as it was first made: exit code −1 and no output.
    if (!p.waitForFinished(120000))
        return r;
    // A child that did not exit normally counts as −1, not as whatever code Qt reports for the
    // crash.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Runs the pipe-db binary under test, whose path is fixed at build time by PIPE_DB_PROGRAM.
Run pipeDb(const QStringList &args) { return run(QStringLiteral(PIPE_DB_PROGRAM), args); }

// pipe-db build, then an export of what it built; the first run that fails is returned.
Run buildThenExport(const QString &in, const QString &db, const QString &out, const QStringList &buildOptions)
{
    // The build options go after the output path. Export runs only if build exited 0, so a failed
    // build's Run, with its stderr, is what the caller sees.
    Run r = pipeDb(QStringList{QStringLiteral("build"), in, QStringLiteral("-o"), db} + buildOptions);
    if (r.exitCode == 0)
        r = pipeDb({QStringLiteral("export"), db, QStringLiteral("-o"), out});
    return r;
}

// pipe-db started with arguments as raw bytes: QProcess would have to pass them through QString,
// which a name that is not UTF-8 does not survive.
Run pipeDbBytes(const QList<QByteArray> &args, const QByteArray &scratch)
{
    // The child's output goes to two files under scratch instead of pipes, so the parent only
    // waits and then reads them. Each call overwrites both files.
    const QByteArray outPath = scratch + "/stdout", errPath = scratch + "/stderr";
    Run r;
    const pid_t pid = ::fork();
    // In the child, descriptors 1 and 2 are replaced with the files, then the program is exec'd
    // with the byte arguments unchanged.
    if (pid == 0) {
        const int out = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // storage owns the argument bytes for as long as argv points into them. argv[0] is the
        // program path, and the list ends with the nullptr execv requires.
        QList<QByteArray> storage{QByteArray(PIPE_DB_PROGRAM)};
        storage += args;
        std::vector<char *> argv;
        for (QByteArray &a : storage)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A failed fork, a failed wait or death by a signal leaves exitCode at −1 and the output
    // empty.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return r;
    r.exitCode = WEXITSTATUS(status);
    QFile out(QString::fromUtf8(outPath)), err(QString::fromUtf8(errPath));
    if (out.open(QIODevice::ReadOnly))
        r.out = QString::fromUtf8(out.readAll());
    if (err.open(QIODevice::ReadOnly))
        r.err = QString::fromUtf8(err.readAll());
    return r;
}

// A failed open records a test failure through QVERIFY2 and leaves the helper without writing.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(bytes);
}

// A file that cannot be opened reads as an empty QByteArray, so a comparison reports a mismatch
// instead of failing here.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QTemporaryDir cannot remove what it cannot name as text.
void removeTree(const QByteArray &path)
{
    ::nftw(path.constData(), [](const char *p, const struct stat *, int, FTW *) { return ::remove(p); }, 16, FTW_DEPTH | FTW_PHYS);
}

// Writes to a path given as bytes, using POSIX calls that never turn the name into text. It
// returns true only if every byte was written and the close succeeded.
bool writeBytePath(const QByteArray &path, const QByteArray &data)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure: write must return exactly data.size().
    const bool ok = ::write(fd, data.constData(), size_t(data.size())) == data.size();
    return ::close(fd) == 0 && ok;
}

// The shipped JIS CSV folder in the source tree. Tests copy from it, or build from it directly.
const QString jisDir = QStringLiteral(PIPE_SOURCE_DIR "/data/jis");

QStringList handbookCsvNames()
{
    // Appends ".csv" to every schema table name (the regex "$" matches at the end) and sorts the
    // result. For example, パイプ becomes パイプ.csv.
    QStringList names = schema::tableNames();
    names.replaceInStrings(QRegularExpression(QStringLiteral("$")), QStringLiteral(".csv"));
    names.sort();
    return names;
}

// The five tables with every column the pages read, sizes ascending and numbers throughout.
QList<jet::Table> handbookTables(int rows = 3)
{
    QList<jet::Table> tables;
    for (const schema::Table &s : schema::tables()) {
        jet::Table t;
        t.name = s.name;
        for (const schema::Column &c : s.columns)
            t.columns << jet::Column{c.name, c.kind == schema::Kind::NominalSize ? jet::ColumnType::Text : jet::ColumnType::Double};
        for (int r = 0; r < rows; ++r) {
            QList<QVariant> row;
            for (qsizetype c = 0; c < s.columns.size(); ++c)
                row << (c == 0 ? QVariant(QString::number(15 + 5 * r)) : c == 1 ? QVariant(QStringLiteral("%1/4").arg(r + 1)) : QVariant(r * 100 + c + 0.5));
            t.rows << row;
        }
        tables << t;
    }
    return tables;
}

jet::Table &tableNamed(QList<jet::Table> &tables, const QString &name)
{
    // The caller must pass the name of a table in the list, because the result of find_if is
    // dereferenced directly.
    return *std::find_if(tables.begin(), tables.end(), [&](const jet::Table &t) { return t.name == name; });
}

// Files as `pipe-db export` writes them: shortest number texts without E notation, fields quoted
// only when needed, LF line ends. Built back and exported again they must come out byte for byte
// the same.
QHash<QString, QByteArray> roundTripFiles(bool jet3)
{
    // Keyed by table name. roundTrip writes each entry as <name>.csv.
    QHash<QString, QByteArray> files;
    // Each text is the longest a Text(255) column holds. Jet 3 counts code page 932 bytes, where
    // U+30A2 takes two (see the 256-byte case in csvInput_data), so 127·2 + 1 = 255. Jet 4 counts
    // 255 characters.
    const QByteArray longText = jet3 ? QString(127, QChar(0x30A2)).toUtf8() + "x" : QString(255, QChar(0x5BF8)).toUtf8(); // 寸
    // The pipe rows cover: 0.1; a tiny value with no E notation; −0; a quoted field with a comma,
    // doubled quotes and a line break; an all-empty row; the size 0015 kept with its zeros; 1e20
    // written out in full; and 255 ASCII characters.
    files[QStringLiteral("パイプ")] =
        "Ａ,Ｂ,Ｄ,SGP_t,備考\n"
        "6,1/8,0.1,,\n"
        "8,1/4,0.0000001,-0,\"カンマ, と \"\"引用符\"\"\n改行\"\n"
        "10,3/8,12345678.9,0.00000001," + longText + "\n"
        ",,,,\n"
        "0015,20x15,-21.75,100000000000000000000," + QByteArray(255, 'z') + "\n"
        "15,1/2,21.7,2.8,溶接式\n";
    // A table with a header and no rows at all.
    files[QStringLiteral("空の表")] = "名前,値\n";
    // 5000 rows make one table far larger than the others. Each row holds an integer, a
    // half-integer and a text.
    QByteArray big = "番号,寸法,名称\n";
    for (int r = 0; r < 5000; ++r)
        big += QByteArray::number(r) + "," + QByteArray::number(r) + ".5,行" + QByteArray::number(r) + "\n";
    files[QStringLiteral("多数")] = big;
    return files;
}

using TableChange = std::function<void(QList<jet::Table> &)>;

} // namespace

// Lets data rows carry a callable that edits the generated tables before they are written.
Q_DECLARE_METATYPE(TableChange)

class TestPipeDb : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void statedTypesRoundTrip();
    void realFileRoundTrip();
    void sampleData();
    void csvInput_data();
    void csvInput();
    void knownTablesOnly();
    void checkDatabase_data();
    void checkDatabase();
    void checkUnreadableFormats_data();
    void checkUnreadableFormats();
    void aceHeaders_data();
    void aceHeaders();
    void damagedFiles_data();
    void damagedFiles();
    void exportRefusesUsedFolder();
    void exportErrors();
    void bytePaths();
    void commandLine_data();
    void commandLine();
    void sizeOrder_data();
    void sizeOrder();
    void sizeShape_data();
    void sizeShape();
    void spreadsheetDamage();
    void wrongEncoding_data();
    void wrongEncoding();
    void exportKeepsOrNamesEveryValue();
    void storedTypes_data();
    void storedTypes();
    void parseCsv_data();
    void parseCsv();
    void pieceScan_data();
    void pieceScan();
    void pieceReaderNoticesChange();
    void largeFileReadsAsWhole_data();
    void largeFileReadsAsWhole();
    void largeFolderBuildsAsWhole();
};

void TestPipeDb::roundTrip_data()
{
    QTest::addColumn<bool>("jet3");
    // Both formats the writer makes: Jet 4 by default, and Jet 3 with --jet3.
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

    const QStringList jet3Option = jet3 ? QStringList{QStringLiteral("--jet3")} : QStringList();
    // --all is needed because none of these file names is one of the five handbook tables.
    Run r = buildThenExport(in, db, out, QStringList{QStringLiteral("--all")} + jet3Option);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Exactly one file more than the input: types.csv.
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), files.size() + 1); // and types.csv
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QCOMPARE(QString::fromUtf8(readFile(out + QLatin1Char('/') + it.key() + QStringLiteral(".csv"))), QString::fromUtf8(it.value()));

    // mdbtools' own tools list the same tables (in file-name order) and export the same values.
    r = run(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), db});
    QCOMPARE(r.out, QStringLiteral("パイプ\n多数\n空の表\n"));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        r = run(QStringLiteral("mdb-export"), {db, it.key()});
        QCOMPARE(r.exitCode, 0);
        // mdbtools' CSV is parsed and compared field by field, not byte by byte, because its
        // quoting and number format differ from ours.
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
                if (i > 0 && !pipedb::isNominalSize(ours[0].fields[c]) && pipedb::parseNumber(b, &y) && pipedb::parseNumber(a, &x))
                    QCOMPARE(x, y);
                else
                    QCOMPARE(a, b);
            }
        }
    }
}

// types.csv keeps each column's type through a build and an export, and with it the values'
// texts: a Text column keeps "21.70" as written, a Double column would give "21.7".
void TestPipeDb::statedTypesRoundTrip()
{
    // One table with a column of each type types.csv can state, built once as Jet 4 and once as
    // Jet 3. Both the table and types.csv must come back unchanged, except for the two numbers
    // written in E notation.
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in"));
    QDir().mkpath(in);
    const QByteArray memo = QString(400, QChar(0x7BA1)).toUtf8();
    // Row a holds the smallest Byte, Integer, Long and Currency values, and row b the largest of
    // the three integer types. The Text(255) column keeps 21.70 and 0015 as written. The Memo
    // value has 400 characters, more than Text allows.
    const QByteArray table = "名,可否,小,整,長,通貨,単,倍,日付,文,長文\n"
                             "a,True,0,-32768,-2147483648,-922337203685477.5808,0.1,1E-08,1899/12/29 6:00:00,21.70,短い\n"
                             "b,False,255,32767,2147483647,3.5,3.4E+38,-0,2024/02/29,0015," + memo + "\n"
                             ",False,,,,,,,,,\n";
    const QByteArray types = "テーブル,列,型\n"
                             "型,名,Text(10)\n型,可否,YesNo\n型,小,Byte\n型,整,Integer\n型,長,Long\n型,通貨,Currency\n"
                             "型,単,Single\n型,倍,Double\n型,日付,Date\n型,文,Text(255)\n型,長文,Memo\n";
    // The table file is 型.csv, so its table is named 型, which is the table name types.csv uses.
    writeFile(in + QStringLiteral("/型.csv"), table);
    writeFile(in + QStringLiteral("/types.csv"), types);
    for (bool jet3 : {false, true}) {
        const QString db = dir.filePath(jet3 ? QStringLiteral("t3.mdb") : QStringLiteral("t4.mdb"));
        const QString out = dir.filePath(jet3 ? QStringLiteral("out3") : QStringLiteral("out4"));
        const Run r = buildThenExport(in, db, out, jet3 ? QStringList{QStringLiteral("--all"), QStringLiteral("--jet3")} : QStringList{QStringLiteral("--all")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Numbers come back in plain decimals, which a spreadsheet keeps digit for digit.
        QCOMPARE(QString::fromUtf8(readFile(out + QStringLiteral("/型.csv"))),
                 QString::fromUtf8(table).replace(QStringLiteral("1E-08"), QStringLiteral("0.00000001"))
                     .replace(QStringLiteral("3.4E+38"), QStringLiteral("34") + QString(37, QLatin1Char('0'))));
        QCOMPARE(QString::fromUtf8(readFile(out + QStringLiteral("/types.csv"))), QString::fromUtf8(types));
    }
}

// A file Access 97 made, with a column of every plain type, survives export, build and export.
void TestPipeDb::realFileRoundTrip()
{
    // Skipped unless the sample made by Access 97 is present under PIPE_SHARED_DIR.
    const QString source = QStringLiteral(PIPE_SHARED_DIR "/real-mdb/testV1997.mdb");
    if (!QFileInfo::exists(source))
        QSKIP("the Access-made sample files are not present");
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first")), second = dir.filePath(QStringLiteral("second"));
    const QString db = dir.filePath(QStringLiteral("again.mdb"));
    Run r = pipeDb({QStringLiteral("export"), source, QStringLiteral("-o"), first});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The first export must state each plain-typed column, C to I, by its Access type name in
    // types.csv.
    QVERIFY2(readFile(first + QStringLiteral("/types.csv")).contains("Table1,C,Byte\nTable1,D,Integer\nTable1,E,Long\nTable1,F,Double\n"
                                                                       "Table1,G,Date\nTable1,H,Currency\nTable1,I,YesNo\n"),
             readFile(first + QStringLiteral("/types.csv")).constData());
    // The exported folder is built again and exported a second time. The second folder must hold
    // the same file names with the same bytes.
    r = buildThenExport(first, db, second, {QStringLiteral("--all")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList files = QDir(first).entryList(QDir::Files);
    QCOMPARE(QDir(second).entryList(QDir::Files), files);
    for (const QString &f : files)
        QCOMPARE(readFile(second + QLatin1Char('/') + f), readFile(first + QLatin1Char('/') + f));
}

// The shipped JIS tables build without a word of warning, and every value comes back: text as
// written, numbers as the same double (the files write "2.0", the database gives "2").
void TestPipeDb::sampleData()
{
    QTemporaryDir dir;
    for (bool jet3 : {false, true}) {
        const QString db = dir.filePath(jet3 ? QStringLiteral("jet3.mdb") : QStringLiteral("jet4.mdb"));
        const QString out = dir.filePath(jet3 ? QStringLiteral("out3") : QStringLiteral("out4"));
        // -q asks for a quiet build. The expected stderr is empty, not just free of warnings.
        QStringList args{QStringLiteral("build"), jisDir, QStringLiteral("-o"), db, QStringLiteral("-q")};
        if (jet3)
            args << QStringLiteral("--jet3");
        Run r = pipeDb(args);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QString());
        r = pipeDb({QStringLiteral("check"), db});
        // check on the built database prints only the no-problems line on stdout.
        QCOMPARE(r.out, db + QStringLiteral(": 問題は見つかりませんでした\n"));
        QCOMPARE(r.exitCode, 0);
        r = pipeDb({QStringLiteral("export"), db, QStringLiteral("-o"), out});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QStringList written = QDir(out).entryList(QDir::Files);
        written.sort();
        // Export writes the five handbook tables and types.csv, and nothing else.
        QStringList expected = handbookCsvNames() << QStringLiteral("types.csv");
        expected.sort();
        QCOMPARE(written, expected);
        for (const QString &t : schema::tableNames()) {
            QList<csv::Record> source, back;
            csv::ParseError error;
            QVERIFY(csv::parse(readFile(jisDir + QLatin1Char('/') + t + QStringLiteral(".csv")), &source, &error));
            QVERIFY(csv::parse(readFile(out + QLatin1Char('/') + t + QStringLiteral(".csv")), &back, &error));
            QCOMPARE(back.size(), source.size());
            for (int i = 0; i < source.size(); ++i)
                for (int c = 0; c < source[i].fields.size(); ++c) {
                    const QString &a = source[i].fields[c];
                    // fields.value(c) gives an empty string when the exported row is shorter, so a
                    // missing field fails the comparison instead of indexing past the end.
                    const QString &b = back[i].fields.value(c);
                    double x, y;
                    // The header row, nominal-size columns and texts that do not parse as numbers
                    // are compared as exact text. Numbers are compared as doubles, so "2.0"
                    // against "2" passes.
                    if (i > 0 && !pipedb::isNominalSize(source[0].fields[c]) && pipedb::parseNumber(a, &x)) {
                        QVERIFY2(pipedb::parseNumber(b, &y) && x == y, qPrintable(t + QLatin1Char(' ') + a + QLatin1String(" -> ") + b));
                    } else {
                        QCOMPARE(b, a);
                    }
                }
        }
    }
    // check also accepts the CSV folder itself. With -q, a clean folder prints nothing at all.
    const Run r = pipeDb({QStringLiteral("check"), jisDir, QStringLiteral("-q")});
    QCOMPARE(r.out, QString());
    QCOMPARE(r.exitCode, 0);
}

// One CSV file built as spreadsheets and editors leave it. `message` is a line pipe-db must
// print, %F standing for the file's path; `exported`, when given, is the table exported again.
void TestPipeDb::csvInput_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    // Written only when not empty. Its messages use %T for its path, and their line numbers count
    // within types.csv.
    QTest::addColumn<QByteArray>("types"); // types.csv beside it, if any
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("exported");

    const QString tee = QStringLiteral("同径チー.csv");
    const QByteArray teeCsv = "Ａ,Ｂ,Ｃ,Ｄ,Ｍ\n15,1/2,25.4,21.7,25.4\n20,3/4,28.6,27.2,28.6\n";
    const QByteArray none;
    const QStringList plain;
    // jet3 rows build Access 97 files. all rows use a table name that is not one of the five
    // handbook tables.
    const QStringList jet3{QStringLiteral("--jet3")};
    const QStringList all{QStringLiteral("--all")};

    // Encodings and line ends: all read alike, and the progress line names the encoding.
    QTest::newRow("UTF-8, LF") << tee << teeCsv << none << plain << 0 << "%F: 2 行を読みました（UTF-8）" << teeCsv;
    QTest::newRow("UTF-8 with BOM, CRLF") << tee << QByteArray("\xEF\xBB\xBF" + QByteArray(teeCsv).replace("\n", "\r\n")) << none << plain << 0
                                          << "%F: 2 行を読みました（UTF-8（BOM 付き））" << teeCsv;
    const QByteArray teeHeader932 = "\x82\x60,\x82\x61,\x82\x62,\x82\x63,\x82\x6c"; // Ａ,Ｂ,Ｃ,Ｄ,Ｍ
    QTest::newRow("code page 932, CR") << tee << QByteArray(teeHeader932 + "\r15,1/2,25.4,21.7,25.4\r20,3/4,28.6,27.2,28.6\r") << none << plain << 0
                                       << "%F: 2 行を読みました（CP932）" << teeCsv;
    // The expected text is only the start of the line, since csvInput checks that stderr contains
    // it. The encoding note after it is not checked here.
    QTest::newRow("no line end at the end") << tee << teeCsv.chopped(1) << none << plain << 0 << "%F: 2 行を読みました" << teeCsv;
    QTest::newRow("not UTF-8, not 932") << tee << QByteArray(teeHeader932 + "\n15,1/2,25.4,21.7,25.4\n25,1,\xFF\xFE,34.0,38.1\n") << none << plain << 1
                                        << "%F:3: エラー: UTF-8 としてもコードページ 932（Shift_JIS）としても読めないバイト（0xff）があります" << none;
    QTest::newRow("UTF-8 with one damaged byte") << tee << QByteArray(teeCsv + "25,1,38.1,\xE3\x81,38.1\n") << none << plain << 1
                                                 << "%F:4: エラー: UTF-8 として読めないバイト（0xe3）があります" << none;

    // Rows a spreadsheet leaves behind.
    QTest::newRow("trailing spreadsheet rows") << tee << QByteArray(teeCsv + ",,,,\r\n,,,,\r\n") << none << plain << 0
                                               << "%F:4: 注: 末尾の空の行を 2 行読み飛ばしました" << teeCsv;
    QTest::newRow("trailing blank lines") << tee << QByteArray(teeCsv + "\n\n") << none << plain << 0 << "%F:4: 注: 末尾の空の行を 2 行読み飛ばしました" << teeCsv;
    // An empty row inside the data is kept, with a warning, and comes back in the export.
    QTest::newRow("empty row inside") << tee << QByteArray("Ａ,Ｂ,Ｃ,Ｄ,Ｍ\n15,1/2,25.4,21.7,25.4\n,,,,\n20,3/4,28.6,27.2,28.6\n") << none << plain << 0
                                      << "%F:3: 警告: 空の行です（値が一つもありません）" << QByteArray("Ａ,Ｂ,Ｃ,Ｄ,Ｍ\n15,1/2,25.4,21.7,25.4\n,,,,\n20,3/4,28.6,27.2,28.6\n");

    // A cell that breaks a column of numbers is named, not turned into a text column.
    QTest::newRow("full-width digits") << tee << QByteArray("Ａ,Ｂ,Ｃ,Ｄ,Ｍ\n15,1/2,25.4,21.7,25.4\n20,3/4,28.6,２７.２,28.6\n") << none << plain << 1
                                       << "%F:3: エラー: 列「Ｄ」: 「２７.２」は数値ではありません（全角の文字が混じっています。「27.2」のつもりなら半角で書いてください）" << none;
    QTest::newRow("a stray unit") << tee << QByteArray("Ａ,Ｂ,Ｃ,Ｄ,Ｍ\n15,1/2,25.4mm,21.7,25.4\n") << none << plain << 1
                                  << "%F:2: エラー: 列「Ｃ」: 「25.4mm」は数値ではありません（数値のあとに「mm」が付いています。単位などは書かないでください）" << none;
    // In a table outside the five, a column of mostly numbers with one other text is an error. The
    // next row, mostly text, becomes a text column and builds.
    QTest::newRow("mostly numbers, other table") << "寸法.csv" << QByteArray("番号,値\n1,10\n2,20\n3,約30\n") << none << all << 1
                                                 << "%F:4: エラー: 列「値」: 「約30」は数値ではありません。文字の列にするなら types.csv でこの列を Text にしてください" << none;
    QTest::newRow("mostly text, other table") << "寸法.csv" << QByteArray("番号,値\n1,小\n2,大\n3,30\n") << none << all << 0 << "%F: 3 行を読みました"
                                              << QByteArray("番号,値\n1,小\n2,大\n3,30\n");
    // Stating Text in types.csv keeps "25.40" as written, where a Double column would give 25.4.
    QTest::newRow("stated Text keeps the written form") << tee << QByteArray("Ａ,Ｂ,Ｃ,Ｄ,Ｍ\n15,1/2,25.40,21.7,25.4\n") << QByteArray("テーブル,列,型\n同径チー,Ｃ,Text(20)\n")
                                                        << plain << 0 << "%F: 1 行を読みました" << QByteArray("Ａ,Ｂ,Ｃ,Ｄ,Ｍ\n15,1/2,25.40,21.7,25.4\n");

    // Names that look right and are not: pointed out with the name they should be.
    QTest::newRow("ASCII D for Ｄ") << tee << QByteArray("Ａ,Ｂ,Ｃ,D,Ｍ\n15,1/2,25.4,21.7,25.4\n") << none << plain << 0
                                    << "%F:1: 警告: 列「Ｄ」がありません。「D」がそれらしい名前です（全角と半角が違います）" << none;
    QTest::newRow("trailing blank") << tee << QByteArray("Ａ,Ｂ,Ｃ,Ｄ,Ｍ \n15,1/2,25.4,21.7,25.4\n") << none << plain << 0
                                    << "%F:1: 警告: 列「Ｍ」がありません。「Ｍ 」がそれらしい名前です（前後に空白があります）" << none;
    QTest::newRow("letter case") << "パイプ.csv" << QByteArray("Ａ,Ｂ,Ｄ,sgp_Da\n15,1/2,21.7,16.1\n") << none << plain << 0
                                 << "%F:1: 警告: 列「SGP_Da」がありません。「sgp_Da」がそれらしい名前です（大文字と小文字が違います）" << none;
    // The header ends in ハ followed by U+309A, the decomposed form. It is composed to NFC with a
    // note, and the export shows the composed name.
    QTest::newRow("decomposed header") << tee << QStringLiteral("Ａ,Ｂ,Ｃ,Ｄ,Ｍ,ハ\u309A\n15,1/2,25.4,21.7,25.4,1\n").toUtf8() << none << plain << 0
                                       << "%F:1: 注: 列名「パ」は濁点などが分かれた形（NFD）だったので、まとめた形（NFC）にしました"
                                       << QByteArray("Ａ,Ｂ,Ｃ,Ｄ,Ｍ,パ\n15,1/2,25.4,21.7,25.4,1\n");

    // Characters code page 932 cannot hold one to one, refused where they stand.
    QTest::newRow("yen sign, Access 97") << "エルボ.csv" << QByteArray("Ａ,Ｂ,備考\n15,1/2,¥100\n") << none << jet3 << 1
                                         << "%F:2: エラー: 列「備考」: 「¥」（U+00A5）はコードページ 932 では「\\」（U+005C）として読み戻されます" << none;
    QTest::newRow("wave dash, Access 97") << "エルボ.csv" << QByteArray("Ａ,Ｂ,備考\n15,1/2,1〜2\n") << none << jet3 << 1
                                          << "%F:2: エラー: 列「備考」: 「〜」（U+301C）はコードページ 932 では「～」（U+FF5E）として読み戻されます" << none;
    QTest::newRow("Korean, Access 97") << "エルボ.csv" << QByteArray("Ａ,Ｂ,備考\n15,1/2,한\n") << none << jet3 << 1
                                       << "%F:2: エラー: 列「備考」: 「한」（U+D55C）はコードページ 932 にない文字です" << none;
    QTest::newRow("yen sign in a name, Access 97") << "エルボ.csv" << QByteArray("Ａ,Ｂ,価格¥\n15,1/2,1\n") << none << jet3 << 1
                                                   << "%F:1: エラー: 列名「価格¥」: 「¥」（U+00A5）はコードページ 932 では「\\」（U+005C）として読み戻されます" << none;
    QTest::newRow("yen sign, Access 2000") << "エルボ.csv" << QByteArray("Ａ,Ｂ,備考\n15,1/2,¥100 〜\n") << none << plain << 0 << "%F: 1 行を読みました"
                                           << QByteArray("Ａ,Ｂ,備考\n15,1/2,¥100 〜\n");

    // Nominal sizes.
    QTest::newRow("empty Ａ") << tee << QByteArray("Ａ,Ｂ,Ｃ,Ｄ,Ｍ\n15,1/2,25.4,21.7,25.4\n,3/4,28.6,27.2,28.6\n") << none << plain << 0
                              << "%F:3: 警告: 列「Ａ」: 呼び径が空です" << none;
    // A size smaller than the one before it only warns, naming both sizes.
    QTest::newRow("sizes out of order") << tee << QByteArray("Ａ,Ｂ,Ｃ,Ｄ,Ｍ\n20,3/4,28.6,27.2,28.6\n15,1/2,25.4,21.7,25.4\n") << none << plain << 0
                                        << "%F:3: 警告: 呼び径が昇順になっていません（「15」が「20」のあとにあります）" << none;

    // What the file itself gets wrong.
    QTest::newRow("ragged row") << tee << QByteArray("Ａ,Ｂ,Ｃ,Ｄ,Ｍ\n15,1/2,25.4,21.7\n") << none << plain << 1
                                << "%F:2: エラー: フィールドが 4 個あります（1 行目の列は 5 個）" << none;
    QTest::newRow("line after a quoted line break") << tee << QByteArray("Ａ,Ｂ,Ｃ,Ｄ,Ｍ\n15,\"1\n/2\",25.4,21.7,25.4\n20\n") << none << plain << 1
                                                    << "%F:4: エラー: フィールドが 1 個あります" << none;
    // Column names are compared without regard to case, so abc and ABC clash.
    QTest::newRow("duplicate column, other case") << "x.csv" << QByteArray("abc,ABC\n1,2\n") << none << all << 1
                                                  << "%F:1: エラー: 列名「ABC」が二つあります（大文字と小文字は区別されません）" << none;
    QTest::newRow("empty column name") << tee << QByteArray("Ａ,,Ｃ\n1,2,3\n") << none << plain << 1 << "%F:1: エラー: 2 番目の列に名前がありません" << none;
    // Names may have up to 64 characters, and this one has 65.
    QTest::newRow("column name of 65") << "x.csv" << QByteArray("a," + QByteArray(65, 'n') + "\n1,2\n") << none << all << 1
                                       << "%F:1: エラー: 列名「" + QString(65, QLatin1Char('n')) + "」: 名前が 65 文字あります（64 文字まで）" << none;
    // Text values may have up to 255 characters, and this one has 256.
    QTest::newRow("text of 256") << "x.csv" << QByteArray("a,b\n1,x\n2," + QByteArray(256, 'y') + "\n") << none << all << 1
                                 << "%F:3: エラー: 列「b」: 値が 256 文字あります（この列は 255 文字まで）。長い文章は types.csv でこの列を Memo にしてください" << none;
    // 128 two-byte characters make 256 bytes in code page 932, one byte over the Jet 3 limit.
    QTest::newRow("Access 97 text of 256 bytes") << "x.csv" << QByteArray("a,b\n1,x\n2," + QString(128, QChar(0x30A2)).toUtf8() + "\n") << none
                                                 << QStringList{QStringLiteral("--all"), QStringLiteral("--jet3")} << 1
                                                 << "%F:3: エラー: 列「b」: 値がコードページ 932 で 256 バイトになります（この列は 255 バイトまで）" << none;
    {
        // Rows that fit no page are found as the file is being written: the partial file goes.
        QByteArray wide = "a,b,c,d,e,f,g,h,i\n1,2,3,4,5,6,7,8,9\n";
        const QByteArray kana = QString(255, QChar(0x30A2)).toUtf8();
        for (int c = 0; c < 9; ++c)
            wide += (c ? "," : "") + kana;
        wide += "\n";
        // The error is found while the file is being written. csvInput still requires that no file
        // and no temporary are left.
        QTest::newRow("row wider than a page") << "x.csv" << wide << none << all << 1
                                               << "%F:3: エラー: 行が 4616 バイトになります（1 ページに 4080 バイトまで）" << none;
    }
    QTest::newRow("unclosed quote") << tee << QByteArray("Ａ,Ｂ\n1,2\n3,\"open\n4,5\n") << none << plain << 1
                                    << "%F:3: エラー: 引用符で始まるフィールドが閉じていません" << none;
    QTest::newRow("quote inside a field") << tee << QByteArray("Ａ,Ｂ\n1,2\"3\n") << none << plain << 1
                                          << "%F:2: エラー: 引用符で囲まれていないフィールドに引用符があります" << none;
    // A file with no header line at all.
    QTest::newRow("empty file") << tee << QByteArray() << none << plain << 1 << "%F: エラー: ファイルが空です。1 行目に列の名前を書いてください" << none;
    // The table name comes from the file name, here 65 characters, one over the limit.
    QTest::newRow("table name of 65") << QString(65, QChar(0x8868)) + ".csv" << QByteArray("a\n1\n") << none << all << 1
                                      << "%F: エラー: テーブル名「" + QString(65, QChar(0x8868)) + "」: 名前が 65 文字あります（64 文字まで）" << none;
    // Only the start of the message is matched, so the byte count it reports is not fixed here.
    QTest::newRow("row over a page") << "x.csv"
                                     << QByteArray("a,b,c,d,e,f,g,h,i\n1,2,3,4,5,6,7,8,9\n" + (QString(255, QChar(0x5BF8)) + QLatin1Char(',')).repeated(8).toUtf8()
                                                   + QString(255, QChar(0x5BF8)).toUtf8() + "\n")
                                     << none << all << 1 << "%F:3: エラー: 行が" << none;

    // types.csv.
    QTest::newRow("types.csv, unknown type") << tee << teeCsv << QByteArray("テーブル,列,型\n同径チー,Ｃ,Float\n") << plain << 1
                                             << "%T:2: エラー: 型「Float」は使えません（Text、Text(長さ)、Memo、Byte、Integer、Long、Single、Double、Currency、Date、YesNo のどれか）" << none;
    QTest::newRow("types.csv, wrong header") << tee << teeCsv << QByteArray("table,col\n") << plain << 1 << "%T:1: エラー: 1 行目は「テーブル,列,型」にしてください" << none;
    QTest::newRow("types.csv, twice") << tee << teeCsv << QByteArray("テーブル,列,型\n同径チー,Ｃ,Double\n同径チー,Ｃ,Text\n") << plain << 1
                                      << "%T:3: エラー: テーブル「同径チー」の列「Ｃ」の型は 2 行目でも決めています" << none;
    // A types.csv line for a column the table does not have only warns, and the table builds
    // unchanged.
    QTest::newRow("types.csv, no such column") << tee << teeCsv << QByteArray("テーブル,列,型\n同径チー,Ｘ,Double\n") << plain << 0
                                               << "%T:2: 警告: テーブル「同径チー」に列「Ｘ」はありません" << teeCsv;
    // A value that breaks its stated type is reported in the table's own file (%F), at the value's
    // line.
    QTest::newRow("types.csv, a value not of the type") << tee << teeCsv << QByteArray("テーブル,列,型\n同径チー,Ｃ,Integer\n") << plain << 1
                                                        << "%F:2: エラー: 列「Ｃ」: 「25.4」は Integer の値（-32768 から 32767 の整数）ではありません" << none;
}

void TestPipeDb::csvInput()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, types);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QByteArray, exported);
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in"));
    QDir().mkpath(in);
    writeFile(in + QLatin1Char('/') + file, content);
    if (!types.isEmpty())
        writeFile(in + QStringLiteral("/types.csv"), types);
    const QString db = dir.filePath(QStringLiteral("out.mdb"));
    // The row's options follow the output path, as in buildThenExport.
    const Run r = pipeDb(QStringList{QStringLiteral("build"), in, QStringLiteral("-o"), db} + options);
    QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
    // %F and %T become the real paths. stderr only has to contain the message, so a row can give
    // just the start of a line.
    const QString line = QString(message).replace(QStringLiteral("%F"), in + QLatin1Char('/') + file).replace(QStringLiteral("%T"), in + QStringLiteral("/types.csv"));
    QVERIFY2(r.err.contains(line), qPrintable(QStringLiteral("expected: %1\ngot:\n%2").arg(line, r.err)));
    if (exitCode != 0) {
        // After a failed build, the temporary folder must hold no files, hidden ones included: no
        // database and no leftover temporary. The in folder is a directory, so it is not listed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()); // nothing written, no temporary left
        return;
    }
    // The export is compared only when the row gives the expected exported text.
    if (!exported.isEmpty()) {
        const QString out = dir.filePath(QStringLiteral("out"));
        QCOMPARE(pipeDb({QStringLiteral("export"), db, QStringLiteral("-o"), out}).exitCode, 0);
        // The exported file is named in NFC, even when the input file name was not.
        QCOMPARE(QString::fromUtf8(readFile(out + QLatin1Char('/') + QString(file).normalized(QString::NormalizationForm_C))),
                 QString::fromUtf8(exported));
    }
}

// build takes the five tables and names every other CSV file it leaves; --all takes them too.
// A file name macOS wrote decomposed still gives its table.
void TestPipeDb::knownTablesOnly()
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in"));
    QDir().mkpath(in);
    for (const QString &name : handbookCsvNames()) {
        // Only パイプ.csv is stored under its NFD name, so the note below is about that file alone.
        const QString target = name == QStringLiteral("パイプ.csv") ? name.normalized(QString::NormalizationForm_D) : name;
        QVERIFY(QFile::copy(jisDir + QLatin1Char('/') + name, in + QLatin1Char('/') + target));
    }
    writeFile(in + QStringLiteral("/メモ.csv"), "a,b\n1,2\n");
    writeFile(in + QStringLiteral("/notes.txt"), "not a table");
    const QString db = dir.filePath(QStringLiteral("pipe.mdb"));
    Run r = pipeDb({QStringLiteral("build"), in, QStringLiteral("-o"), db});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // メモ.csv is skipped with a note. notes.txt is not a CSV file and must not be mentioned at all,
    // and no warning may appear.
    QVERIFY2(r.err.contains(in + QStringLiteral("/メモ.csv: 注: 5 つのテーブルのどれでもないので読み飛ばします（すべて読むには --all）\n")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral(": 注: ファイル名は濁点などが分かれた形（NFD）なので、まとめた形（NFC）のテーブル「パイプ」として読みます\n")),
             qPrintable(r.err));
    QVERIFY(!r.err.contains(QStringLiteral("notes.txt")));
    QVERIFY(!r.err.contains(QStringLiteral("警告")));
    // The built file holds exactly the five handbook tables, in this order.
    QCOMPARE(run(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), db}).out, QStringLiteral("エルボ\nパイプ\nレジューサ\n同径チー\n異径チー\n"));

    // Building the same folder again with --all, over the same output, also takes メモ.
    r = pipeDb({QStringLiteral("build"), in, QStringLiteral("-o"), db, QStringLiteral("--all")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(run(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), db}).out.contains(QStringLiteral("メモ\n")));

    // A folder without any of the five is refused rather than built into an empty file.
    const QString other = dir.filePath(QStringLiteral("other"));
    QDir().mkpath(other);
    writeFile(other + QStringLiteral("/メモ.csv"), "a,b\n1,2\n");
    // A folder holding only unknown CSV files exits 1, and the output file must not be created.
    r = pipeDb({QStringLiteral("build"), other, QStringLiteral("-o"), dir.filePath(QStringLiteral("none.mdb"))});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(other + QStringLiteral(": エラー: 5 つのテーブルの CSV ファイルが一つもありません")), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("none.mdb"))));
}

// check on a database: what the pages would miss, one line each, at table.column row N.
void TestPipeDb::checkDatabase_data()
{
    using Change = TableChange;
    // Each row edits the handbook tables before they are written. Every expected line must appear
    // in stdout, and %F is replaced with the database path.
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("lines"); // %F: the database

    QTest::newRow("clean") << Change([](QList<jet::Table> &) {}) << QStringList{"%F: 問題は見つかりませんでした"};
    QTest::newRow("a column missing") << Change([](QList<jet::Table> &t) {
        jet::Table &elbow = tableNamed(t, QStringLiteral("エルボ"));
        // Removes the seventh column from the header and from every row. The check names it by the
        // name it expects, Ｋ.
        elbow.columns.removeAt(6);
        for (QList<QVariant> &row : elbow.rows)
            row.removeAt(6);
    }) << QStringList{"%F: エルボ: 警告: 列「Ｋ」がありません", "%F: 問題が 1 件あります"};
    QTest::newRow("table name decomposed") << Change([](QList<jet::Table> &t) {
        // Renames the table to its NFD form. The check must suggest the stored name as the likely
        // match.
        tableNamed(t, QStringLiteral("パイプ")).name = QStringLiteral("パイプ").normalized(QString::NormalizationForm_D);
    }) << QStringList{"%F: 警告: テーブル「パイプ」がありません。「" + QStringLiteral("パイプ").normalized(QString::NormalizationForm_D)
                          + "」がそれらしい名前です（濁点などが分かれた形（NFD）です）",
                      "%F: 問題が 1 件あります"};
    // Only the warning is required here. The problem-count line is not checked for this row.
    QTest::newRow("half-width table name") << Change([](QList<jet::Table> &t) { tableNamed(t, QStringLiteral("エルボ")).name = QStringLiteral("ｴﾙﾎﾞ"); })
                                           << QStringList{"%F: 警告: テーブル「エルボ」がありません。「ｴﾙﾎﾞ」がそれらしい名前です（全角と半角が違います）"};
    // Column 3 becomes Text. "21.7" still reads as a number and the empty value is not reported,
    // so only the full-width value in data row 2 is reported.
    QTest::newRow("text where a number belongs") << Change([](QList<jet::Table> &t) {
        jet::Table &tee = tableNamed(t, QStringLiteral("同径チー"));
        tee.columns[3].type = jet::ColumnType::Text;
        tee.rows[0][3] = QStringLiteral("21.7");
        tee.rows[1][3] = QStringLiteral("２７.２");
        tee.rows[2][3] = QVariant();
    }) << QStringList{"%F: 同径チー.Ｄ 2 行目: 警告: 「２７.２」は数値ではありません（全角の文字が混じっています。「27.2」のつもりなら半角で書いてください）",
                      "%F: 問題が 1 件あります"};
    QTest::newRow("empty row, empty size, order") << Change([](QList<jet::Table> &t) {
        jet::Table &reducer = tableNamed(t, QStringLiteral("レジューサ"));
        // An empty row is inserted at index 1, shifting the others down. rows[2] is the old 20 row
        // with Ｂ cleared. rows[3] is the old 25 row with Ａ set to 10, which now follows 20. Data
        // rows count from 1, giving rows 2, 3 and 4.
        reducer.rows.insert(1, QList<QVariant>(reducer.columns.size()));
        reducer.rows[2][1] = QVariant();
        reducer.rows[3][0] = QStringLiteral("10");
    }) << QStringList{"%F: レジューサ 2 行目: 警告: 空の行です（値が一つもありません）", "%F: レジューサ.Ｂ 3 行目: 警告: 呼び径が空です",
                      "%F: レジューサ 4 行目: 警告: 呼び径が昇順になっていません（「10」が「20」のあとにあります）", "%F: 問題が 3 件あります"};
}

// A file in a format pipe-db cannot read is named by its format, not called damaged.
void TestPipeDb::checkUnreadableFormats_data()
{
    QTest::addColumn<QByteArray>("magic");
    QTest::addColumn<quint32>("version");
    QTest::addColumn<bool>("encrypted");
    // A regular expression the message must match.
    QTest::addColumn<QString>("says");
    const QByteArray ace("Standard ACE DB\0", 16);
    // The ACE signature with version 7.
    QTest::newRow("Access 2007 and later, later than any known") << ace << 7u << false << QStringLiteral("Access 2007 以降の形式");
    QTest::newRow("Access 2010 header, encrypted") << ace << 0x103u << true << QStringLiteral("Access 2007 以降の形式");
    // The Jet signature with version 9.
    QTest::newRow("unknown Jet version") << QByteArray("Standard Jet DB\0", 16) << 9u << false << QStringLiteral("バージョンが不明");
}

// `version` is written over the four bytes at 0x14, as Access 2010 and later fill them.
static QByteArray withHeader(QByteArray bytes, const QByteArray &magic, quint32 version, bool encrypted)
{
    // The signature overwrites bytes 4 to 19. The version goes little-endian into 0x14 to 0x17.
    // For example, 0x103 writes 03 01 00 00, the order the aceHeaders rows show.
    std::memcpy(bytes.data() + 4, magic.constData(), 16);
    for (int i = 0; i < 4; ++i)
        bytes[0x14 + i] = char(version >> (8 * i));
    if (encrypted)
        bytes[0x3E] = char(bytes[0x3E] ^ 0x5A); // a page key, in the masked part of the header
    return bytes;
}

void TestPipeDb::checkUnreadableFormats()
{
    QFETCH(QByteArray, magic);
    QFETCH(quint32, version);
    QFETCH(bool, encrypted);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("pipe.mdb"));
    QString error;
    // A valid database from jet::writeDatabase, whose header is then rewritten in place.
    QVERIFY2(jet::writeDatabase(db, handbookTables(), jet::WriteOptions(), &error), qPrintable(error));
    writeFile(db, withHeader(readFile(db), magic, version, encrypted));
    const Run r = pipeDb({QStringLiteral("check"), db});
    QCOMPARE(r.exitCode, 1);
    const QString said = r.out + r.err;
    // The message must start with the path and an error, name the format, and not contain 壊れて, the
    // word the damaged-file message uses.
    QVERIFY2(said.startsWith(db + QStringLiteral(": エラー: ")) && said.contains(QRegularExpression(says)) && !said.contains(QStringLiteral("壊れて")),
             qPrintable(said));
}

// Access 2010 and later fill the bytes after the version byte; libmdb reads the byte alone, and
// so does pipe-db: check and export find what they find in the same file with a plain header.
void TestPipeDb::aceHeaders_data()
{
    // Each row's name shows the four bytes the version writes.
    QTest::addColumn<quint32>("version");
    QTest::newRow("Access 2007 (02 00 00 00)") << 0x2u;
    QTest::newRow("Access 2010 (03 01 00 00)") << 0x103u;
    QTest::newRow("Access 2013 (04 01 00 00)") << 0x104u;
    QTest::newRow("Access 2016 (05 01 00 00)") << 0x105u;
}

// The same database with a plain header and with an ACE header. check must find nothing, and both
// exports must match file for file.
void TestPipeDb::aceHeaders()
{
    QFETCH(quint32, version);
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.mdb")), ace = dir.filePath(QStringLiteral("ace.accdb"));
    QString error;
    QVERIFY2(jet::writeDatabase(plain, handbookTables(), jet::WriteOptions(), &error), qPrintable(error));
    writeFile(ace, withHeader(readFile(plain), QByteArray("Standard ACE DB\0", 16), version, false));

    Run r = pipeDb({QStringLiteral("check"), ace});
    QCOMPARE(r.out, ace + QStringLiteral(": 問題は見つかりませんでした\n"));
    QCOMPARE(r.exitCode, 0);
    const QString fromPlain = dir.filePath(QStringLiteral("plain")), fromAce = dir.filePath(QStringLiteral("ace"));
    QCOMPARE(pipeDb({QStringLiteral("export"), plain, QStringLiteral("-o"), fromPlain, QStringLiteral("-q")}).exitCode, 0);
    r = pipeDb({QStringLiteral("export"), ace, QStringLiteral("-o"), fromAce, QStringLiteral("-q")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList files = QDir(fromPlain).entryList(QDir::Files);
    QCOMPARE(QDir(fromAce).entryList(QDir::Files), files);
    for (const QString &f : files)
        QCOMPARE(readFile(fromAce + QLatin1Char('/') + f), readFile(fromPlain + QLatin1Char('/') + f));
}

// Files on which libmdb faults or loops: pipe-db reads them through the window's reader child,
// so each gives its message and the usual exit status, never a crash or a hang, and export
// leaves no folder behind. Every file of the regression corpus, a new one included, is run.
void TestPipeDb::damagedFiles_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("says");
    // The three kinds of message. A file's row expects one of them, or, for a file not listed, any
    // of the three.
    const QString notDatabase = QStringLiteral("Access のデータベースとして読めません");
    const QString damaged = QStringLiteral("は壊れていて読めません");
    // Either limit may stop the read, so the pattern matches both.
    const QString stopped = QStringLiteral("読み取りが(制限時間|メモリーの上限)を超えました");
    // What each known input is said to be; a new input may be any of the three.
    const QHash<QString, QString> known{
        {QStringLiteral("crash-catalog-usage-map-jet3.mdb"), notDatabase},
        {QStringLiteral("crash-catalog-usage-map-jet4.mdb"), notDatabase},
        {QStringLiteral("crash-value-outside-page-jet4.mdb"), damaged},
        {QStringLiteral("damaged-usage-map-jet3.mdb"), notDatabase},
        {QStringLiteral("damaged-usage-map-jet4.mdb"), damaged},
        // libmdb's catalogue read never ends, and grows as it loops, so the time or the memory
        // limit stops it, whichever comes first.
        {QStringLiteral("hang-catalog-properties-jet3.mdb"), stopped},
    };
    const QDir corpus(QStringLiteral(PIPE_SOURCE_DIR "/fuzz/regressions/mdb"));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    for (const QString &name : files) {
        if (name.startsWith(QLatin1String("reads-")))
            continue; // read whole by libmdb: not damaged
        // A file not listed in known accepts any of the three messages, joined with | into one
        // pattern.
        QTest::newRow(qPrintable(name)) << corpus.filePath(name)
                                        << known.value(name, QStringList{notDatabase, damaged, stopped}.join(QLatin1Char('|')));
    }
    // Every listed name must still be in the corpus, so renaming or removing one of these files
    // fails here.
    for (const QString &name : known.keys())
        QVERIFY2(files.contains(name), qPrintable(name));
}

// check and export must each exit 1 with a message that starts with the database path. The failed
// export must not create out.
void TestPipeDb::damagedFiles()
{
    QFETCH(QString, source);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("pipe.mdb"));
    QVERIFY(QFile::copy(source, db));
    const QString out = dir.filePath(QStringLiteral("out"));
    for (const QStringList &args : {QStringList{QStringLiteral("check"), db},
                                    QStringList{QStringLiteral("export"), db, QStringLiteral("-o"), out}}) {
        const Run r = pipeDb(args);
        QCOMPARE(r.exitCode, 1);
        const QString said = r.out + r.err;
        QVERIFY2(said.startsWith(db + QStringLiteral(": エラー: ")) && said.contains(QRegularExpression(says)), qPrintable(said));
    }
    QVERIFY(!QFileInfo::exists(out));
}

void TestPipeDb::checkDatabase()
{
    using Change = TableChange;
    QFETCH(Change, change);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    QList<jet::Table> tables = handbookTables();
    change(tables);
    const QString db = dir.filePath(QStringLiteral("pipe.mdb"));
    QString error;
    QVERIFY2(jet::writeDatabase(db, tables, jet::WriteOptions(), &error), qPrintable(error));
    const Run r = pipeDb({QStringLiteral("check"), db});
    for (const QString &line : lines)
        QVERIFY2(r.out.contains(QString(line).replace(QStringLiteral("%F"), db) + QLatin1Char('\n')), qPrintable(r.out));
    // Only the clean row expects exit 0. All check output goes to stdout, so stderr must be empty.
    QCOMPARE(r.exitCode, lines.first().endsWith(QStringLiteral("問題は見つかりませんでした")) ? 0 : 1);
    QCOMPARE(r.err, QString());
}

// An export into a folder that holds edited CSV files would overwrite the edits.
void TestPipeDb::exportRefusesUsedFolder()
{
    // A folder that already holds a CSV named like a table is refused and left as it was.
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("pipe.mdb"));
    QCOMPARE(pipeDb({QStringLiteral("build"), jisDir, QStringLiteral("-o"), db, QStringLiteral("-q")}).exitCode, 0);
    const QString out = dir.filePath(QStringLiteral("edits"));
    QDir().mkpath(out);
    writeFile(out + QStringLiteral("/エルボ.csv"), "edited");
    writeFile(out + QStringLiteral("/readme.txt"), "notes");

    Run r = pipeDb({QStringLiteral("export"), db, QStringLiteral("-o"), out});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, out + QStringLiteral(": エラー: すでに CSV ファイル「エルボ.csv」があります。編集した内容を上書きしないよう、書き出しをやめました。"
                                         "上書きしてよければ --force を付けてください\n"));
    QCOMPARE(readFile(out + QStringLiteral("/エルボ.csv")), QByteArray("edited"));
    // Still exactly the two files, counting hidden ones, so no partial export or temporary is
    // left.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // --force overwrites the CSV file, and --bom starts it with the UTF-8 byte order mark. Files
    // that are not CSV stay untouched.
    r = pipeDb({QStringLiteral("export"), db, QStringLiteral("-o"), out, QStringLiteral("--force"), QStringLiteral("--bom")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(readFile(out + QStringLiteral("/エルボ.csv")).startsWith("\xEF\xBB\xBFＡ,Ｂ,Ｄ,"));
    QCOMPARE(readFile(out + QStringLiteral("/readme.txt")), QByteArray("notes"));

    // A folder of other files is no risk.
    const QString notes = dir.filePath(QStringLiteral("notes"));
    QDir().mkpath(notes);
    writeFile(notes + QStringLiteral("/readme.txt"), "notes");
    // A folder with no CSV file is written into without --force.
    QCOMPARE(pipeDb({QStringLiteral("export"), db, QStringLiteral("-o"), notes}).exitCode, 0);
}

// Each failure prints one line on stderr and exits 1: a missing file, a file that is not a
// database, a database with no user tables, and a truncated database.
void TestPipeDb::exportErrors()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString missing = dir.filePath(QStringLiteral("missing.mdb"));
    Run r = pipeDb({QStringLiteral("export"), missing, QStringLiteral("-o"), out});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, missing + QStringLiteral(": エラー: ファイルが見つかりません\n"));

    const QString text = dir.filePath(QStringLiteral("notes.mdb"));
    writeFile(text, "not a database at all");
    r = pipeDb({QStringLiteral("export"), text, QStringLiteral("-o"), out});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, text + QStringLiteral(": エラー: Access のデータベースとして読めません（Access のファイルではないか、壊れています）\n"));

    const QString empty = dir.filePath(QStringLiteral("empty.mdb"));
    QString error;
    // An empty table list still gives a valid file, but one with no user tables.
    QVERIFY2(jet::writeDatabase(empty, {}, jet::WriteOptions(), &error), qPrintable(error));
    r = pipeDb({QStringLiteral("export"), empty, QStringLiteral("-o"), out});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, empty + QStringLiteral(": エラー: ユーザーのテーブルが一つもないので、書き出すものがありません\n"));

    // A file cut short after its catalogue: libmdb prints its own lines ("offset ... is beyond
    // EOF") in the reader; the user sees one line of ours instead.
    const QString db = dir.filePath(QStringLiteral("pipe.mdb"));
    QVERIFY2(jet::writeDatabase(db, handbookTables(), jet::WriteOptions(), &error), qPrintable(error));
    const QString cut = dir.filePath(QStringLiteral("cut.mdb"));
    // Only the first 4096 bytes are kept, so everything after that is missing.
    writeFile(cut, readFile(db).left(4096));
    // Both commands must print exactly this one line, whether on stdout or stderr.
    for (const QString &command : {QStringLiteral("export"), QStringLiteral("check")}) {
        QStringList args{command, cut};
        if (command == QStringLiteral("export"))
            args << QStringLiteral("-o") << out;
        r = pipeDb(args);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out + r.err, cut + QStringLiteral(": エラー: Access のデータベースとして読めません（Access のファイルではないか、壊れています）\n"));
    }
    // None of the failed exports may have created out.
    QVERIFY(!QFileInfo::exists(out));
}

// Folder and file names as the system gives them, not necessarily UTF-8: a folder unzipped from
// a Windows archive keeps the code page 932 bytes of パイプ (83 70 83 43 83 76).
void TestPipeDb::bytePaths()
{
    QTemporaryDir dir;
    // Every path from here on is kept as bytes and goes through pipeDbBytes, so the names reach
    // pipe-db unchanged.
    const QByteArray root = QFile::encodeName(dir.path());
    // Removes the byte-named folders before QTemporaryDir cleans up. The guard also runs when a
    // check leaves the test early.
    const auto cleanUp = qScopeGuard([&] {
        removeTree(root + "/\x83p\x83""C\x83v");
        removeTree(root + "/\x8f\x6f\x97\xcd");
    });
    const QByteArray in = root + "/\x83p\x83""C\x83v";
    // How pipe-db prints the folder: each byte that is not UTF-8 becomes a \xNN escape, and ASCII
    // bytes print as they are.
    const QString inShown = dir.path() + QStringLiteral("/\\x83p\\x83C\\x83v");
    QCOMPARE(::mkdir(in.constData(), 0755), 0);
    // The five handbook files get UTF-8 names, so only the folder's own name is not UTF-8.
    for (const QString &name : handbookCsvNames())
        QVERIFY(writeBytePath(in + '/' + name.toUtf8(), readFile(jisDir + QLatin1Char('/') + name)));
    QVERIFY(writeBytePath(in + "/\x83\x81\x83\x82.csv", "a,b\n1,2\n")); // メモ in code page 932
    QVERIFY(writeBytePath(in + "/\x88\xd9\x8c\x61\x83\x60\x81\x5b.csv", "Ａ\n")); // 異径チー in code page 932
    const QByteArray db = in + "/pipe.mdb";
    const QByteArray out = root + "/\x8f\x6f\x97\xcd"; // 出力

    // scratch is root, so the captured stdout and stderr files sit beside the byte-named folders.
    Run r = pipeDbBytes({"build", in, "-o", db}, root);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(inShown + QStringLiteral("/\\x83\\x81\\x83\\x82.csv: 注: ファイル名が UTF-8 でなく、5 つのテーブルのどれでもないので読み飛ばします\n")),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(inShown + QStringLiteral("/pipe.mdb: テーブル 5 個、207 行を Access 2000 の形式で書きました\n")), qPrintable(r.err));
    // D9 8C happen to be UTF-8 (U+064C), so only the other bytes are escaped.
    QVERIFY2(r.err.contains(inShown + QStringLiteral("/\\x88") + QChar(0x064C) + QStringLiteral("a\\x83`\\x81[.csv: 警告: ファイル名が UTF-8 ではないので読み飛ばします。"
                                                     "コードページ 932 として読むと「異径チー.csv」です。UTF-8 の名前に付け直してください\n")),
             qPrintable(r.err));

    r = pipeDbBytes({"check", db}, root);
    QCOMPARE(r.out, inShown + QStringLiteral("/pipe.mdb: 問題は見つかりませんでした\n"));
    QCOMPARE(r.exitCode, 0);

    r = pipeDbBytes({"export", db, "-o", out}, root);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // In the export's path, too, bytes that are ASCII print as letters between the escapes.
    QVERIFY2(r.err.contains(dir.path() + QStringLiteral("/\\x8Fo\\x97\\xCD/パイプ.csv: 27 行を書き出しました\n")), qPrintable(r.err));
    struct stat st;
    QCOMPARE(::stat((out + "/types.csv").constData(), &st), 0);

    // check on the exported folder must also pass.
    r = pipeDbBytes({"check", out}, root);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out));

    // With --all, a name that is not UTF-8 would have to be guessed: refused instead.
    r = pipeDbBytes({"build", in, "-o", root + "/all.mdb", "--all"}, root);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(inShown + QStringLiteral("/\\x83\\x81\\x83\\x82.csv: エラー: ファイル名が UTF-8 ではないので、テーブル名として読めません")),
             qPrintable(r.err));
}

void TestPipeDb::commandLine_data()
{
    // Exit 2 means a command-line error, and 1 means a missing file or folder.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    // Checked as a substring of stdout and stderr together.
    QTest::addColumn<QString>("output"); // expected in stdout (exit 0) or stderr

    QTest::newRow("help") << QStringList{"--help"} << 0 << "pipe-db build フォルダー -o ファイル.mdb [--jet3] [--all] [-q]";
    QTest::newRow("help after a command") << QStringList{"build", "-h"} << 0 << "  2  コマンド行が正しくありません";
    // PIPE_VERSION is joined to the text at compile time by adjacent string literals.
    QTest::newRow("version") << QStringList{"--version"} << 0 << "pipe-db " PIPE_VERSION "\n";
    QTest::newRow("nothing") << QStringList{} << 2 << "pipe-db: エラー: コマンドがありません（build、export、check のどれか）\n使い方は pipe-db --help で示します\n";
    QTest::newRow("unknown command") << QStringList{"make", "x", "-o", "y"} << 2 << "pipe-db: エラー: コマンド「make」はありません";
    QTest::newRow("no output") << QStringList{"build", "x"} << 2 << "pipe-db: エラー: 出力先を -o で指定してください";
    QTest::newRow("-o without a path") << QStringList{"build", "x", "-o"} << 2 << "-o のあとに出力先のパスを書いてください";
    QTest::newRow("-o twice") << QStringList{"build", "x", "-o", "a", "--output=b"} << 2 << "出力先（-o）が二つあります";
    QTest::newRow("jet3 on export") << QStringList{"export", "x", "-o", "y", "--jet3"} << 2 << "オプション --jet3 は export では使えません";
    QTest::newRow("-o on check") << QStringList{"check", "x", "-o", "y"} << 2 << "オプション -o は check では使えません";
    QTest::newRow("unknown option") << QStringList{"build", "x", "-o", "y", "--fast"} << 2 << "オプション「--fast」はありません";
    QTest::newRow("two folders") << QStringList{"build", "x", "y", "-o", "z"} << 2 << "build には、CSV ファイルのフォルダーを一つ指定してください";
    QTest::newRow("missing folder") << QStringList{"build", "/nonexistent/dir", "-o", "/tmp/x.mdb"} << 1
                                    << "/nonexistent/dir: エラー: フォルダーが見つかりません\n";
    QTest::newRow("check, missing file") << QStringList{"check", "/nonexistent/pipe.mdb"} << 1 << "/nonexistent/pipe.mdb: エラー: ファイルが見つかりません\n";
    // One message, one line: control characters in a path are shown as escapes.
    QTest::newRow("line break and escape in a path")
        << QStringList{"check", QString::fromUtf8("/nonexistent/a\nb\x1b[2Jc\u0085d.mdb")} << 1
        << "/nonexistent/a\\x0Ab\\x1B[2Jc\\xC2\\x85d.mdb: エラー: ファイルが見つかりません\n";
}

void TestPipeDb::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    const Run r = pipeDb(args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2((r.out + r.err).contains(output), qPrintable(r.out + r.err));
    // A successful run must also leave stderr empty.
    if (exitCode == 0)
        QCOMPARE(r.err, QString());
}

void TestPipeDb::sizeOrder_data()
{
    // The two nominal-size fields, Ａ and Ｂ.
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<double>("key"); // -1: no key
    // When Ａ is a size, its number is the key. Of a pair like 125x100, only 125 counts.
    QTest::newRow("Ａ") << "15" << "1/2" << 15.0;
    QTest::newRow("Ａ of a pair") << "125x100" << "5x4" << 125.0;
    // With Ａ empty, Ｂ gives the key as a number. For example, 3/4 gives 0.75, 1 1/2 gives 1.5, and
    // 1 1/4x1 gives 1.25.
    QTest::newRow("Ｂ whole") << "" << "2" << 2.0;
    QTest::newRow("Ｂ fraction") << "" << "3/4" << 0.75;
    QTest::newRow("Ｂ mixed") << "" << "1 1/2" << 1.5;
    QTest::newRow("Ｂ of a pair") << "" << "1 1/4x1" << 1.25;
    // With no usable size, sizeKey returns false and k must still read −1.
    QTest::newRow("neither") << "" << "" << -1.0;
    QTest::newRow("Ａ not a size") << "別表" << "" << -1.0;
}

void TestPipeDb::sizeOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(double, key);
    // Starts at −1, so a row with no key requires k to end at −1.
    double k = -1;
    QCOMPARE(pipedb::sizeKey(a, b, &k), key >= 0);
    QCOMPARE(k, key);
}

// Ａ and Ｂ as the sizes are written, and as spreadsheets turn them when they open a CSV file
// by default: each of those is named with its likely cause.
void TestPipeDb::sizeShape_data()
{
    QTest::addColumn<QString>("text");
    // Passed straight to nominalSizeProblem. With it true, "１５" is reported as full-width digits.
    // With it false, the fully full-width sizes below are accepted.
    QTest::addColumn<bool>("fullWidthStrays");
    QTest::addColumn<QString>("says"); // empty: a nominal size
    // Compared only when a problem is found.
    QTest::addColumn<bool>("damage");  // what a spreadsheet did, which build refuses
    const QString date = QStringLiteral("表計算ソフトが日付に変えた可能性があります。Ａ・Ｂ列を文字列として読み込んでください");
    QTest::newRow("whole") << "15" << true << QString() << false;
    QTest::newRow("fraction") << "3/4" << true << QString() << false;
    QTest::newRow("whole and fraction") << "1 1/4" << true << QString() << false;
    QTest::newRow("joined by x") << "1 1/4x3/4" << true << QString() << false;
    QTest::newRow("full-width, joined by ×") << "２０×１５" << false << QString() << false;
    QTest::newRow("full-width fraction, ideographic space") << "１　１／２" << false << QString() << false;
    // Texts a spreadsheet makes of 1/2 or 1 1/4: dates and decimals. Each is damage, which build
    // refuses.
    QTest::newRow("LibreOffice, Japanese date") << "1月2日" << true << date << true;
    QTest::newRow("LibreOffice, ISO date") << "2026/01/02" << true << date << true;
    QTest::newRow("US date") << "1/2/2026" << true << date << true;
    QTest::newRow("English date") << "2-Jan" << true << date << true;
    QTest::newRow("Gnumeric, 1 1/4 as a decimal") << "1.25" << true
        << QStringLiteral("表計算ソフトが分数を小数に変えた可能性があります（もとは「1 1/4」でしょう）。Ａ・Ｂ列を文字列として読み込んでください") << true;
    QTest::newRow("1/8 as a decimal") << "0.125" << true << QStringLiteral("（もとは「1/8」でしょう）") << true;
    QTest::newRow("padded") << " 15" << true << QStringLiteral("前後に空白があります") << true;
    QTest::newRow("padded, ideographic space") << "15　" << true << QStringLiteral("前後に空白があります") << true;
    QTest::newRow("full-width among half-width") << "１５" << true << QStringLiteral("全角の数字があります") << true;
    // Not a size shape, but not damage either: the value belongs to the data.
    QTest::newRow("not a size, the data's own") << "20A" << true << QStringLiteral("呼び径の形（数、n/m、n n/m を x でつないだもの）ではありません") << false;
}

void TestPipeDb::sizeShape()
{
    QFETCH(QString, text);
    QFETCH(bool, fullWidthStrays);
    QFETCH(QString, says);
    QFETCH(bool, damage);
    bool isDamage = false;
    const QString found = pipedb::nominalSizeProblem(text, fullWidthStrays, &isDamage);
    if (says.isEmpty())
        QCOMPARE(found, QString());
    else
        QVERIFY2(found.startsWith(QStringLiteral("「%1」").arg(text)) && found.contains(says), qPrintable(found));
    if (!found.isEmpty())
        QCOMPARE(isDamage, damage);
}

// パイプ.csv as LibreOffice Calc saves it after a default import: code page 932, CR LF, Ｂ turned
// into dates. check names every changed cell at its line; build refuses and writes nothing.
void TestPipeDb::spreadsheetDamage()
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in"));
    QDir().mkpath(in);
    for (const QString &name : handbookCsvNames())
        QVERIFY(QFile::copy(jisDir + QLatin1Char('/') + name, in + QLatin1Char('/') + name));
    const QString pipes = in + QStringLiteral("/パイプ.csv");
    QString text = QString::fromUtf8(readFile(pipes));
    // Three Ｂ cells are changed: two to dates and 1 1/4 to 1.25. Then every line end becomes CR
    // LF.
    text.replace(QStringLiteral("\n6,1/8,"), QStringLiteral("\n6,1月8日,"))
        .replace(QStringLiteral("\n15,1/2,"), QStringLiteral("\n15,1月2日,"))
        .replace(QStringLiteral("\n32,1 1/4,"), QStringLiteral("\n32,1.25,"))
        .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QFile::remove(pipes);
    QByteArray cp932;
    {
        // Converts to code page 932 into a buffer twice the size of the UTF-8 text.
        const iconv_t cd = iconv_open("CP932", "UTF-8");
        QVERIFY(cd != iconv_t(-1));
        QByteArray utf8 = text.toUtf8();
        cp932.resize(utf8.size() * 2);
        char *i = utf8.data(), *o = cp932.data();
        size_t il = size_t(utf8.size()), ol = size_t(cp932.size());
        QVERIFY(iconv(cd, &i, &il, &o, &ol) != size_t(-1));
        // ol counts the bytes iconv left unused, so size − ol is the length actually written.
        cp932.truncate(cp932.size() - qsizetype(ol));
        iconv_close(cd);
    }
    writeFile(pipes, cp932);

    // check names each changed cell at its line on stdout, and ends with a count of 3 problems.
    Run r = pipeDb({QStringLiteral("check"), in});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(pipes + QStringLiteral(":2: 警告: 列「Ｂ」: 「1月8日」は呼び径の形ではありません。表計算ソフトが日付に変えた可能性があります。"
                                                   "Ａ・Ｂ列を文字列として読み込んでください\n")),
             qPrintable(r.out));
    QVERIFY2(r.out.contains(pipes + QStringLiteral(":5: 警告: 列「Ｂ」: 「1月2日」")), qPrintable(r.out));
    QVERIFY2(r.out.contains(pipes + QStringLiteral(":8: 警告: 列「Ｂ」: 「1.25」は呼び径の形ではありません。表計算ソフトが分数を小数に変えた可能性があります（もとは「1 1/4」でしょう）")),
             qPrintable(r.out));
    QVERIFY2(r.out.endsWith(in + QStringLiteral(": 問題が 3 件あります\n")), qPrintable(r.out));

    const QString db = dir.filePath(QStringLiteral("pipe.mdb"));
    // build turns the same three into errors on stderr and writes no database.
    r = pipeDb({QStringLiteral("build"), in, QStringLiteral("-o"), db, QStringLiteral("-q")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err.count(QStringLiteral(": エラー: 列「Ｂ」: ")), 3);
    QVERIFY(!QFileInfo::exists(db));
}

// A file saved in an encoding pipe-db does not read: one error that names the encoding, instead
// of advice for every column that no longer reads as numbers.
void TestPipeDb::wrongEncoding_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("EUC-JP") << QByteArray("EUC-JP");
    QTest::newRow("UTF-16 with a byte order mark") << QByteArray("UTF-16");
}

void TestPipeDb::wrongEncoding()
{
    QFETCH(QByteArray, encoding);
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in"));
    QDir().mkpath(in);
    for (const QString &name : handbookCsvNames())
        QVERIFY(QFile::copy(jisDir + QLatin1Char('/') + name, in + QLatin1Char('/') + name));
    const QString pipes = in + QStringLiteral("/パイプ.csv");
    // The buffer is four times the UTF-8 size, room enough for UTF-16 with its byte order mark.
    QByteArray utf8 = readFile(pipes), converted(utf8.size() * 4, '\0');
    const iconv_t cd = iconv_open(encoding.constData(), "UTF-8");
    QVERIFY(cd != iconv_t(-1));
    char *i = utf8.data(), *o = converted.data();
    size_t il = size_t(utf8.size()), ol = size_t(converted.size());
    QVERIFY(iconv(cd, &i, &il, &o, &ol) != size_t(-1));
    iconv_close(cd);
    converted.truncate(converted.size() - qsizetype(ol));
    QFile::remove(pipes);
    writeFile(pipes, converted);

    const Run r = pipeDb({QStringLiteral("build"), in, QStringLiteral("-o"), dir.filePath(QStringLiteral("pipe.mdb")), QStringLiteral("-q")});
    QCOMPARE(r.exitCode, 1);
    const QStringList errors = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QStringLiteral("エラー"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(pipes + QStringLiteral(":1: エラー: ")) && errors.first().contains(QString::fromLatin1(encoding))
                 && errors.first().contains(QStringLiteral("「Ａ」「Ｂ」")),
             qPrintable(r.err));
}

// A Large Number column keeps its integers; a column whose values cannot be written is named by
// its Access type with what is lost; Access's own MSys tables stay out, so that build --all takes
// the folder back.
void TestPipeDb::exportKeepsOrNamesEveryValue()
{
    QTemporaryDir dir;
    // Our writer makes no Large Number column: write Currency (the same eight bytes, an integer
    // as stored) and Double with the same bits, and change the type code where the two differ.
    const qint64 big = 9007199254740993; // 2^53 + 1: a double would round it
    // Builds the table and a copy named XSysCompactError. Currency stores v as an integer, and
    // Double stores the same 64 bits through bit_cast, so the two files differ only where a type
    // code is stored.
    const auto tables = [&](jet::ColumnType type) {
        jet::Table t;
        t.name = QStringLiteral("大きな数");
        t.columns = {{QStringLiteral("名"), jet::ColumnType::Text}, {QStringLiteral("値"), type}};
        for (qint64 v : {big, qint64(123)})
            t.rows << QList<QVariant>{QStringLiteral("n%1").arg(v),
                                       type == jet::ColumnType::Currency ? QVariant(v) : QVariant(std::bit_cast<double>(v))};
        jet::Table system = t;
        system.name = QStringLiteral("XSysCompactError");
        return QList<jet::Table>{t, system};
    };
    const QString currency = dir.filePath(QStringLiteral("c.mdb")), dbl = dir.filePath(QStringLiteral("d.mdb"));
    QString error;
    QVERIFY2(jet::writeDatabase(currency, tables(jet::ColumnType::Currency), jet::WriteOptions(), &error), qPrintable(error));
    QVERIFY2(jet::writeDatabase(dbl, tables(jet::ColumnType::Double), jet::WriteOptions(), &error), qPrintable(error));
    QByteArray bytes = readFile(currency);
    const QByteArray other = readFile(dbl);
    QCOMPARE(bytes.size(), other.size());
    // Each byte where the Currency file has 0x05 and the Double file 0x07 becomes 0x13.
    // storedTypes_data pairs these codes with Currency, Double and Large Number. There must be
    // exactly two such bytes.
    int changed = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] != other[i] && bytes[i] == 0x05 && other[i] == 0x07 && ++changed)
            bytes[i] = 0x13;
    QCOMPARE(changed, 2); // one column in each table
    // Our writer refuses MSys names too: rename the second table where its name is stored.
    QByteArray wide;
    // "XSys" with a zero after each character, the two-byte form of the name.
    for (char c : QByteArray("XSys"))
        if (c)
            wide += QByteArray(1, c) + '\0';
    qsizetype renamed = 0;
    // Each occurrence, in either form, has its first byte X replaced with M, which turns the copy
    // into MSysCompactError.
    for (const QByteArray &pattern : {QByteArray("XSysCompactError"), wide})
        for (qsizetype at = bytes.indexOf(pattern); at >= 0; at = bytes.indexOf(pattern, at + 1), ++renamed)
            bytes[at] = 'M';
    QVERIFY(renamed > 0);
    const QString db = dir.filePath(QStringLiteral("big.mdb"));
    writeFile(db, bytes);

    const QString out = dir.filePath(QStringLiteral("out"));
    Run r = pipeDb({QStringLiteral("export"), db, QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // 2^53 + 1 must come out exact, as the integer, not as a rounded double.
    QCOMPARE(readFile(out + QStringLiteral("/大きな数.csv")), QByteArray("名,値\nn9007199254740993,9007199254740993\nn123,123\n"));
    QVERIFY2(r.err.contains(db + QStringLiteral(": 大きな数.値: 警告: 「長整数 (大)」の列は整数のまま書き出し")), qPrintable(r.err));
    QVERIFY2(r.err.contains(db + QStringLiteral(": MSysCompactError: 注: Access のシステム テーブルなので書き出しません")), qPrintable(r.err));
    // The MSys table is left out, so out holds only the user table and types.csv, and build --all
    // can take it back.
    QCOMPARE(QDir(out).entryList(QDir::Files), QStringList({QStringLiteral("types.csv"), QStringLiteral("大きな数.csv")}));
    r = pipeDb({QStringLiteral("build"), out, QStringLiteral("--all"), QStringLiteral("-o"), dir.filePath(QStringLiteral("again.mdb"))});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
}

void TestPipeDb::storedTypes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("jet4");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("kept");
    // The stated type is what export writes in types.csv. kept says whether the values survive.
    QTest::addColumn<QString>("note"); // part of it; empty for none

    const QString none;
    QTest::newRow("Yes/No") << 0x01 << 0 << true << "YesNo" << true << none;
    QTest::newRow("Byte") << 0x02 << 1 << true << "Byte" << true << none;
    QTest::newRow("Integer") << 0x03 << 2 << true << "Integer" << true << none;
    QTest::newRow("Long") << 0x04 << 4 << true << "Long" << true << none;
    QTest::newRow("Currency") << 0x05 << 8 << true << "Currency" << true << none;
    QTest::newRow("Single") << 0x06 << 4 << true << "Single" << true << none;
    QTest::newRow("Double") << 0x07 << 8 << true << "Double" << true << none;
    QTest::newRow("Date") << 0x08 << 8 << true << "Date" << true << none;
    // Jet 4 stores Text lengths in bytes at two per character, so 20 gives Text(10). Jet 3 stores
    // plain bytes, so 20 gives Text(20).
    QTest::newRow("Text, Jet 4: two bytes a character") << 0x0A << 20 << true << "Text(10)" << true << none;
    QTest::newRow("Text, Jet 3: its bytes") << 0x0A << 20 << false << "Text(20)" << true << none;
    // A stored length beyond what the writer takes is stated as Text(255).
    QTest::newRow("Text, wider than the writer takes") << 0x0A << 1000 << true << "Text(255)" << true << none;
    QTest::newRow("Memo") << 0x0C << 0 << true << "Memo" << true << none;
    QTest::newRow("Decimal") << 0x10 << 17 << true << "Double" << true << "「十進型」";
    QTest::newRow("Large Number") << 0x13 << 8 << true << "Double" << true << "「長整数 (大)」";
    QTest::newRow("Replication ID") << 0x0F << 16 << true << "Text(255)" << true << "「レプリケーション ID」";
    QTest::newRow("Binary") << 0x09 << 255 << true << "Text(255)" << false << "「バイナリ」";
    QTest::newRow("OLE") << 0x0B << 0 << true << "Text(255)" << false << "「OLE オブジェクト」";
    QTest::newRow("attachment") << 0x12 << 4 << true << "Text(255)" << false << "「添付ファイル」";
    QTest::newRow("extended date") << 0x14 << 42 << true << "Text(255)" << false << "「日付/時刻拡張」";
    // An unknown code becomes Memo, and the note names it by its decimal number, 0x11 being 17.
    QTest::newRow("unknown") << 0x11 << 4 << true << "Memo" << true << "型番号 17";
}

// What export states for each type code Access stores.
void TestPipeDb::storedTypes()
{
    QFETCH(int, code);
    QFETCH(int, size);
    QFETCH(bool, jet4);
    QFETCH(QString, type);
    QFETCH(bool, kept);
    QFETCH(QString, note);
    QString stated;
    // Starts as the opposite of the expected value, so the comparison fails unless typeOfJetColumn
    // sets it.
    bool valuesKept = !kept;
    QCOMPARE(pipedb::typeName(pipedb::typeOfJetColumn(code, size, jet4, &stated, &valuesKept)), type);
    QCOMPARE(valuesKept, kept);
    if (note.isEmpty())
        QCOMPARE(stated, QString());
    else
        QVERIFY2(stated.contains(note), qPrintable(stated));
}

void TestPipeDb::parseCsv_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::addColumn<QList<int>>("lines");
    // A null QString. Empty fields must parse as null, not as empty strings, and parseCsv checks
    // isNull for each one.
    const QString null;
    QTest::newRow("LF") << QByteArray("a,b\n1,2\n") << QList<QStringList>{{"a", "b"}, {"1", "2"}} << QList<int>{1, 2};
    QTest::newRow("CRLF, no final line end") << QByteArray("a,b\r\n1,2") << QList<QStringList>{{"a", "b"}, {"1", "2"}} << QList<int>{1, 2};
    QTest::newRow("CR") << QByteArray("a,b\r1,2\r\r3,4\r") << QList<QStringList>{{"a", "b"}, {"1", "2"}, {null}, {"3", "4"}} << QList<int>{1, 2, 3, 4};
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF" "a\n1\n") << QList<QStringList>{{"a"}, {"1"}} << QList<int>{1, 2};
    // Code page 932 bytes. The ASCII tilde and backslash stay as they are.
    QTest::newRow("code page 932") << QByteArray("\x83p\x83""C\x83v,\x87\x40\r\n\x95\x5c,~\\\r\n")
                                   << QList<QStringList>{{"パイプ", "①"}, {"表", "~\\"}} << QList<int>{1, 2};
    // An unquoted empty field and a quoted empty field both parse as null.
    QTest::newRow("empty fields are null") << QByteArray("a,b,c\n,\"\",\n") << QList<QStringList>{{"a", "b", "c"}, {null, null, null}} << QList<int>{1, 2};
    QTest::newRow("trailing comma at the end") << QByteArray("a,b\n1,") << QList<QStringList>{{"a", "b"}, {"1", null}} << QList<int>{1, 2};
    QTest::newRow("quotes, commas, line breaks") << QByteArray("\"a\"\"q\",\"x,y\"\n\"l1\r\nl2\rl3\",z\n3,4\n")
                                                 << QList<QStringList>{{"a\"q", "x,y"}, {"l1\r\nl2\rl3", "z"}, {"3", "4"}} << QList<int>{1, 2, 5};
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
    // Read in pieces, cut wherever a cut is allowed, the file gives the same records and lines.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("t.csv")));
    writeFile(QFile::decodeName(path), data);
    // Small piece sizes force as many cuts as the scan allows. 1 << 20 reads the test file as one
    // piece.
    for (const qint64 pieceSize : {1, 2, 3, 7, 1 << 20}) {
        // Held by shared_ptr, because the reader keeps the Pieces after this scope hands it over.
        auto pieces = std::make_shared<csv::Pieces>();
        QString scanError;
        QVERIFY2(csv::scanPieces(path, pieceSize, pieces.get(), &scanError), qPrintable(scanError));
        csv::PieceReader reader(pieces);
        csv::Record record;
        QList<csv::Record> read;
        while (reader.next(&record))
            read << record;
        // A reader that stops early is caught by failed(), not only by a short record count.
        QVERIFY(!reader.failed());
        QCOMPARE(read.size(), parsed.size());
        for (int i = 0; i < parsed.size(); ++i) {
            QCOMPARE(read[i].fields, parsed[i].fields);
            for (int c = 0; c < parsed[i].fields.size(); ++c)
                QCOMPARE(read[i].fields[c].isNull(), parsed[i].fields[c].isNull());
            QCOMPARE(read[i].line, parsed[i].line);
        }
    }

    // What formatRecord writes parses back to the same fields.
    QByteArray again;
    // The formatRecord output for all records, joined together, must parse back to the same
    // fields.
    for (const QStringList &r : records)
        again += csv::formatRecord(r);
    QList<csv::Record> reparsed;
    QVERIFY(csv::parse(again, &reparsed, &error));
    for (int i = 0; i < records.size(); ++i)
        QCOMPARE(reparsed[i].fields, records[i]);
}

// Files the pieces cannot read as decode() and parseText() would: the scan or the reading says
// so, and pipe-db reads the whole file for the exact message.
void TestPipeDb::pieceScan_data()
{
    QTest::addColumn<QByteArray>("data");
    // Whether scanPieces accepts the file, with a piece size of 1.
    QTest::addColumn<bool>("scanned");
    // Whether parse accepts the whole file, and whether the piece reader finishes without failing.
    QTest::addColumn<bool>("readsThrough");
    QTest::newRow("UTF-8 with a damaged byte") << QByteArray("\xC3\xA9,\xC3\xA9\n\xC3\n") << false << false;
    QTest::newRow("byte order mark, then a byte not UTF-8") << QByteArray("\xEF\xBB\xBF" "a\n\x83p\n") << false << false;
    QTest::newRow("code page 932") << QByteArray("\x83p,b\n1,2\n") << true << true;
    // A code page 932 lead byte just before a line end: the scan accepts it, but reading fails.
    QTest::newRow("932 lead byte before a line end") << QByteArray("a,b\n1,\x83\n2,3\n") << true << false;
    QTest::newRow("quote never closed") << QByteArray("a,b\n1,2\n\"3,4\n5,6\n") << true << false;
    QTest::newRow("quote inside a field") << QByteArray("a,b\n1,x\"y\n") << true << false;
}

void TestPipeDb::pieceScan()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, scanned);
    QFETCH(bool, readsThrough);
    QList<csv::Record> whole;
    csv::ParseError parseError;
    QCOMPARE(csv::parse(data, &whole, &parseError), readsThrough);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    writeFile(path, data);
    auto pieces = std::make_shared<csv::Pieces>();
    QString error;
    QCOMPARE(csv::scanPieces(QFile::encodeName(path), 1, pieces.get(), &error), scanned);
    // A refusal shows in the return value only. The error text stays empty even when the scan
    // returns false.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    if (!scanned)
        return;
    csv::PieceReader reader(pieces);
    csv::Record record;
    while (reader.next(&record)) {
    }
    // Reading in pieces fails exactly when the whole-file parse fails.
    QCOMPARE(reader.failed(), !readsThrough);

    // A file that does not exist is a scan failure, and this time there is an error text.
    QVERIFY(!csv::scanPieces(QFile::encodeName(dir.filePath(QStringLiteral("none.csv"))), 1, pieces.get(), &error));
    QVERIFY(!error.isEmpty());
}

// A file edited between two passes over it is not read as if nothing had happened.
void TestPipeDb::pieceReaderNoticesChange()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    writeFile(path, "a,b\n1,2\n3,4\n5,6\n");
    auto pieces = std::make_shared<csv::Pieces>();
    QString error;
    QVERIFY(csv::scanPieces(QFile::encodeName(path), 1, pieces.get(), &error));
    // The file is rewritten shorter after the scan and before the reader starts. The reader must
    // report failure rather than read the new bytes.
    writeFile(path, "a,b\n1,2\n");
    csv::PieceReader reader(pieces);
    csv::Record record;
    while (reader.next(&record)) {
    }
    QVERIFY(reader.failed());

    // The checks after reading walk the rows again, and say the file changed under them.
    const QString pipes = dir.filePath(QStringLiteral("パイプ.csv"));
    const QByteArray jis = readFile(jisDir + QStringLiteral("/パイプ.csv"));
    writeFile(pipes, jis);
    QStringList messages;
    pipedb::Diagnostics d([&](const pipedb::Message &m) { messages << m.line(); });
    pipedb::CsvTable table;
    // tableFromCsvFile reads the file in pieces. The file is then cut at the first line end past
    // its middle, so checkTable, which reads the rows again, must report exactly one error: the
    // file changed.
    QVERIFY(pipedb::tableFromCsvFile(QStringLiteral("パイプ"), QFile::encodeName(pipes), {}, {}, &table, &d));
    writeFile(pipes, jis.left(jis.indexOf('\n', jis.size() / 2) + 1));
    pipedb::checkTable(table.source, *schema::table(QStringLiteral("パイプ")), &d);
    QCOMPARE(d.errors(), 1);
    QVERIFY2(messages.last().startsWith(pipes + QStringLiteral(": エラー: 読んでいる間にファイルが変わりました")), qPrintable(messages.last()));
}

namespace {

// The JIS パイプ table repeated to `rows` rows with ascending Ａ: a file of many pieces.
QString manyPipes(int rows)
{
    const QStringList lines = QString::fromUtf8(readFile(jisDir + QStringLiteral("/パイプ.csv"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString text = lines.first() + QLatin1Char('\n');
    for (int i = 0; i < rows; ++i) {
        QString line = lines[1 + i % (lines.size() - 1)];
        line = QString::number(1000 + i) + line.mid(line.indexOf(QLatin1Char(',')));
        text += line + QLatin1Char('\n');
    }
    return text;
}

QByteArray toCp932(const QString &text)
{
    // The output buffer is twice the UTF-8 size. An empty result means the converter could not be
    // opened or a character could not be converted.
    QByteArray utf8 = text.toUtf8(), out(utf8.size() * 2, '\0');
    const iconv_t cd = iconv_open("CP932", "UTF-8");
    char *i = utf8.data(), *o = out.data();
    size_t il = size_t(utf8.size()), ol = size_t(out.size());
    const bool ok = cd != iconv_t(-1) && iconv(cd, &i, &il, &o, &ol) != size_t(-1);
    if (cd != iconv_t(-1))
        iconv_close(cd);
    out.truncate(ok ? out.size() - qsizetype(ol) : 0);
    return out;
}

// Replaces field `column` of the record on `line` (from 1).
void setField(QString *text, int line, int column, const QString &value)
{
    QStringList lines = text->split(QLatin1Char('\n'));
    QStringList fields = lines[line - 1].split(QLatin1Char(','));
    fields[column] = value;
    lines[line - 1] = fields.join(QLatin1Char(','));
    *text = lines.join(QLatin1Char('\n'));
}

} // namespace

using TextChange = std::function<QByteArray(QString)>;
Q_DECLARE_METATYPE(TextChange)

// A file of many pieces, read a piece at a time, gives every message, place and row that the same
// bytes read whole give.
void TestPipeDb::largeFileReadsAsWhole_data()
{
    // change turns the generated text into the file's bytes. errors is the error count that
    // reading and checking together must report.
    QTest::addColumn<TextChange>("change");
    QTest::addColumn<int>("errors");
    QTest::newRow("as it is") << TextChange([](QString t) { return t.toUtf8(); }) << 0;
    QTest::newRow("code page 932, CR LF, blank rows at the end") << TextChange([](QString t) {
        return toCp932(t.replace(QLatin1Char('\n'), QStringLiteral("\r\n")) + QStringLiteral(",,\r\n\r\n"));
    }) << 0;
    QTest::newRow("bad numbers and spreadsheet dates far down") << TextChange([](QString t) {
        for (int line = 3000; line < 3015; ++line)
            setField(&t, line, 2, QStringLiteral("x%1").arg(line));
        setField(&t, 3500, 1, QStringLiteral("1月2日"));
        return t.toUtf8();
    }) << 12;
    // The line break inside quotes shifts every later record down one line, for both readers.
    QTest::newRow("a quoted line break") << TextChange([](QString t) {
        setField(&t, 2500, 1, QStringLiteral("\"1\n1/2\""));
        return t.toUtf8();
    }) << 0;
    QTest::newRow("a field missing far down") << TextChange([](QString t) {
        // The Ａ of 4000 loses the comma after it, leaving that record one field short.
        t.replace(QStringLiteral("\n4000,"), QStringLiteral("\n4000"));
        return t.toUtf8();
    }) << 1;
    QTest::newRow("code page 932 with an undecodable byte far down") << TextChange([](QString t) {
        QByteArray bytes = toCp932(t);
        // Inserts 0x83 at the last line end at least 2000 bytes from the end, so the lead byte
        // sits just before a line end.
        bytes.insert(bytes.lastIndexOf('\n', bytes.size() - 2000), '\x83');
        return bytes;
    }) << 1;
    QTest::newRow("a quote never closed far down") << TextChange([](QString t) {
        setField(&t, 3900, 1, QStringLiteral("\"1/2"));
        return t.toUtf8();
    }) << 1;
}

void TestPipeDb::largeFileReadsAsWhole()
{
    QFETCH(TextChange, change);
    QFETCH(int, errors);
    const QByteArray data = change(manyPipes(4000));
    // The file must be larger than 3 × 256 KiB, which is 786432 bytes.
    QVERIFY(data.size() > 3 * 256 * 1024);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("パイプ.csv"));
    writeFile(path, data);
    const QString table = QStringLiteral("パイプ");
    const jet::WriteOptions options;

    // With whole set, data is read from memory; otherwise tableFromCsvFile reads the file in
    // pieces. checkTable runs if the read succeeded or kept rows. The last element of the list is
    // the error count.
    const auto readAndCheck = [&](bool whole, pipedb::CsvTable *t) {
        QStringList messages;
        pipedb::Diagnostics d([&](const pipedb::Message &m) { messages << m.line(); });
        const bool read = whole ? pipedb::tableFromCsv(table, path, data, options, {}, t, &d, false)
                                : pipedb::tableFromCsvFile(table, QFile::encodeName(path), options, {}, t, &d);
        if (read || t->rowsRead)
            pipedb::checkTable(t->source, *schema::table(table), &d, pipedb::Severity::Error);
        messages << QString::number(d.errors());
        return messages;
    };
    pipedb::CsvTable held, streamed;
    const QStringList expected = readAndCheck(true, &held);
    // The messages from both reads must match line for line, error count included.
    QCOMPARE(readAndCheck(false, &streamed), expected);
    QCOMPARE(expected.last(), QString::number(errors));
    QCOMPARE(streamed.rowsRead, held.rowsRead);
    QCOMPARE(streamed.source.lines, held.source.lines);
    QCOMPARE(streamed.types.size(), held.types.size());
    for (qsizetype c = 0; c < held.types.size(); ++c)
        QCOMPARE(streamed.types[c].type, held.types[c].type);
    // forEachRow reads the rows from the file again. Each one must equal the row the whole-file
    // read held in memory.
    if (held.rowsRead) {
        QCOMPARE(streamed.source.rowCount(), held.source.rowCount());
        QVERIFY(streamed.source.openRows);
        qsizetype rows = 0;
        QVERIFY(streamed.source.forEachRow([&](qsizetype r, const QStringList &fields) {
            QCOMPARE(fields, held.source.rows[r]);
            ++rows;
        }));
        QCOMPARE(rows, held.source.rows.size());
    }
}

// build, reading its files in pieces, writes what the same tables held whole make.
void TestPipeDb::largeFolderBuildsAsWhole()
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in"));
    QDir().mkpath(in);
    for (const QString &name : handbookCsvNames())
        QVERIFY(QFile::copy(jisDir + QLatin1Char('/') + name, in + QLatin1Char('/') + name));
    QFile::remove(in + QStringLiteral("/パイプ.csv"));
    writeFile(in + QStringLiteral("/パイプ.csv"), manyPipes(4000).toUtf8());
    QStringList names = handbookCsvNames();
    // Sorts by UTF-8 bytes, so the expected tables are made in an order that build's output must
    // also follow for the bytes to match.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });

    for (const jet::Version version : {jet::Version::Jet4, jet::Version::Jet3}) {
        pipedb::BuildOptions options;
        options.write.version = version;
        QList<jet::Table> tables;
        pipedb::Diagnostics d;
        for (const QString &name : std::as_const(names)) {
            pipedb::CsvTable t;
            // chopped(4) drops ".csv" to give the table name. Each file is read whole from memory,
            // as the reference.
            QVERIFY(pipedb::tableFromCsv(name.chopped(4), name, readFile(in + QLatin1Char('/') + name), options.write, {}, &t, &d));
            tables << t.table;
        }
        QByteArray expected;
        jet::WriteError error;
        // buildDatabase makes the expected file in memory from the tables read whole.
        QVERIFY2(jet::buildDatabase(tables, options.write, &expected, &error), qPrintable(error.text()));

        const QString out = dir.filePath(QStringLiteral("pipe.mdb"));
        QVERIFY(pipedb::build(QFile::encodeName(in), QFile::encodeName(out), options, &d));
        QCOMPARE(d.errors(), 0);
        // The file build writes, reading in pieces, must equal the reference byte for byte, for
        // both formats.
        QVERIFY(readFile(out) == expected);
    }
}

// Nothing here makes a widget, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestPipeDb)
#include "tst_pipedb.moc"
