// Replays the inputs that fuzzing turned up (fuzz/regressions/) on every test run.
//
// Database inputs are named by what libmdb does with them:
//   hang-*     libmdb never returns, or grows without bound: only the reader process may see it
//   crash-*    libmdb faults, or reads outside its buffers where that does not fault: only the
//              reader process may see it, and it must call the file or some table damaged
//   damaged-*  libmdb refuses or half-reads the file and returns
//   reads-*    a file that once tripped our own code and now reads
// Every file goes through the real guarded reader, which must answer within its time limit and
// call the file damaged (or, for reads-*, read it). The ones that return are also read in this
// process, and the reader must hand the window exactly what was read.
// CSV inputs are named ok-* (pipe-db accepts them) and bad-* (it refuses them with a line).
// Frame inputs (the reader's output as the window takes it apart; the first byte picks the piece
// size, as in fuzz_frames) are named ok-* (whole frames) and bad-* (the window refuses them).
#include "accessfile.h"
#include "csv.h"
#include "databasereader.h"
#include "diagnostics.h"
#include "pipedb.h"
#include "readerprotocol.h"
#include "readerrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cstring>

namespace {

const QString regressions = QStringLiteral(PIPE_SOURCE_DIR "/fuzz/regressions/");
constexpr int limitMs = 2000;

QStringList pipeTables()
{
    return {QStringLiteral("パイプ"), QStringLiteral("レジューサ"), QStringLiteral("エルボ"), QStringLiteral("同径チー"),
            QStringLiteral("異径チー")};
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool isDamaged(ReadError e)
{
    return e == ReadError::NotDatabase || e == ReadError::TableDamaged || e == ReadError::TableMissing
           || e == ReadError::Hung || e == ReadError::OverMemory;
}

void addFiles(const QString &kind)
{
    const QDir dir(regressions + kind);
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    if (files.isEmpty())
        QSKIP("no regression inputs");
    for (const QString &f : files)
        if (!f.endsWith(QLatin1String(".md")))
            QTest::newRow(qPrintable(f)) << dir.filePath(f);
}

} // namespace

class TestCorpus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void databaseInputs_data();
    void databaseInputs();
    void csvInputs_data();
    void csvInputs();
    void frameInputs_data();
    void frameInputs();
};

void TestCorpus::initTestCase()
{
    DatabaseReader::setReaderProgram(QStringLiteral(PIPE_BIN_DIR "/pipe-mdb-reader"));
}

void TestCorpus::databaseInputs_data()
{
    QTest::addColumn<QString>("path");
    addFiles(QStringLiteral("mdb"));
}

void TestCorpus::databaseInputs()
{
    QFETCH(QString, path);
    const QString name = QFileInfo(path).fileName();
    const bool hangs = name.startsWith(QLatin1String("hang-"));
    const bool faults = name.startsWith(QLatin1String("crash-"));
    const bool reads = name.startsWith(QLatin1String("reads-"));
    QVERIFY2(hangs || faults || reads || name.startsWith(QLatin1String("damaged-")), "unknown kind of input");

    DatabaseReader reader;
    DatabaseReader::Limits limits;
    limits.openMs = limitMs;
    limits.tableMs = limitMs;
    reader.setLimits(limits);
    for (const QString &t : pipeTables())
        reader.addTable(t);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(readerrun::run(reader, QFile::encodeName(path)));
    // The limit, the kill and reaping the child; a loaded machine gets some slack.
    QVERIFY2(clock.elapsed() < limitMs + 3000, qPrintable(QStringLiteral("took %1 ms").arg(clock.elapsed())));

    if (hangs) {
        for (const QString &t : pipeTables()) {
            QVERIFY(reader.error(t) == ReadError::Hung || reader.error(t) == ReadError::OverMemory);
            // Which limit comes first depends on the machine: both messages call the file damaged.
            const QString message = readErrorMessage(reader.error(t), QFile::encodeName(path), t);
            QVERIFY2(message.contains(QRegularExpression(QStringLiteral("壊れています|壊れているか"))), qPrintable(message));
        }
        return;
    }
    if (faults) {
        // Whether libmdb's stray read faults depends on what lies next to its buffers; when it
        // does not, the tables it garbled must come out damaged, never with the stray values.
        bool anyDamage = false;
        for (const QString &t : pipeTables())
            anyDamage = anyDamage || isDamaged(reader.error(t));
        QVERIFY(anyDamage);
        return;
    }

    // libmdb returns on these, so they may be read here as the pipe-db tool reads files.
    ReadError fileError = ReadError::None;
    const QByteArray bytes = contents(path);
    QByteArray copy = bytes;
    std::unique_ptr<AccessFile> file = AccessFile::openBuffer(copy.data(), std::size_t(copy.size()), &fileError);
    bool anyDamage = false;
    for (const QString &t : pipeTables()) {
        CompactTable here;
        const ReadError hereError = file ? file->readTable(t, &here) : fileError;
        QCOMPARE(reader.error(t), hereError);
        QVERIFY(reader.table(t) == here);
        anyDamage = anyDamage || isDamaged(reader.error(t));
    }
    QCOMPARE(anyDamage, !reads);
}

void TestCorpus::csvInputs_data()
{
    QTest::addColumn<QString>("path");
    addFiles(QStringLiteral("csv"));
}

void TestCorpus::csvInputs()
{
    QFETCH(QString, path);
    const QString name = QFileInfo(path).fileName();
    const bool ok = name.startsWith(QLatin1String("ok-"));
    QVERIFY2(ok || name.startsWith(QLatin1String("bad-")), "unknown kind of input");
    const QByteArray bytes = contents(path);
    for (const jet::Version version : {jet::Version::Jet4, jet::Version::Jet3}) {
        jet::WriteOptions options;
        options.version = version;
        pipedb::CsvTable table;
        pipedb::Diagnostics d([](const pipedb::Message &m) { qInfo().noquote() << m.line(); });
        const bool built = pipedb::tableFromCsv(QStringLiteral("パイプ"), name, bytes, options, {}, &table, &d);
        if (version == jet::Version::Jet4)
            QCOMPARE(built, ok);
        if (!built) {
            QVERIFY(d.errors() > 0);
            continue;
        }
        QCOMPARE(table.source.lines.size(), table.table.rows.size());
        for (const QList<QVariant> &row : std::as_const(table.table.rows))
            QCOMPARE(row.size(), table.table.columns.size());
    }
}

void TestCorpus::frameInputs_data()
{
    QTest::addColumn<QString>("path");
    addFiles(QStringLiteral("frames"));
}

void TestCorpus::frameInputs()
{
    QFETCH(QString, path);
    const QString name = QFileInfo(path).fileName();
    const bool ok = name.startsWith(QLatin1String("ok-"));
    QVERIFY2(ok || name.startsWith(QLatin1String("bad-")), "unknown kind of input");
    const QByteArray bytes = contents(path);
    QVERIFY(!bytes.isEmpty());
    const qsizetype piece = qsizetype(quint8(bytes[0]) & 0x3f) * 4 + 1;
    readerprotocol::FrameDecoder decoder;
    int frames = 0;
    for (qsizetype at = 1; at < bytes.size() && !decoder.hasFailed();) {
        const qsizetype n = std::min({piece, decoder.spaceSize(), bytes.size() - at});
        std::memcpy(decoder.space(), bytes.constData() + at, std::size_t(n));
        at += n;
        if (decoder.advance(n) && decoder.takeFrame())
            ++frames;
    }
    // Refused, not merely waiting for bytes that a head promised.
    QCOMPARE(decoder.hasFailed(), !ok);
    if (ok)
        QVERIFY(frames > 0 && !decoder.inFrame());
}

QTEST_GUILESS_MAIN(TestCorpus)
#include "tst_corpus.moc"
