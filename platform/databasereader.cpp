/*
 * Runs the reader program as a child process and turns the stream it writes to stdout into a
 * DatabaseResult. start() launches the child with a reduced environment and with kernel limits
 * that are set between fork and exec. result() calls start() again, which reuses a read already
 * under way for the same path. When nothing is cached, finish() polls the child against a
 * wall-clock timeout and a resident-memory ceiling read from /proc. Output is kept only after a
 * clean exit, a matching leading marker, a stream read to its very end and a passing validResult;
 * anything else becomes a Hung result.
 */
#include "databasereader.h"
#include "config.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A function-local static, so one override is shared by every DatabaseReader; empty means the
// normal lookup applies.
QString &readerOverride()
{
    static QString program;
    return program;
}

qint64 residentBytes(qint64 pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second statm field is the resident set in pages: 1500 pages of 4096 bytes give 6,144,000
    // bytes. An unreadable or short file gives 0, which never trips the limit.
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

// Keeps only what a sanitizer build of the reader needs; libmdb reads MDBPATH and friends,
// which must never change what the program reads.
QProcessEnvironment childEnvironment()
{
    const QProcessEnvironment mine = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment env;
    for (const char *name : {"LD_LIBRARY_PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        const QString key = QString::fromLatin1(name);
        if (mine.contains(key))
            env.insert(key, mine.value(key));
    }
    return env;
}

bool validResult(const DatabaseResult &r)
{
    // Compares by numeric value, so only codes from None through ReaderMissing inclusive pass.
    auto valid = [](ReadError e) { return int(e) >= int(ReadError::None) && int(e) <= int(ReadError::ReaderMissing); };
    if (!valid(r.fileError))
        return false;
    for (const TableResult &t : r.tables) {
        if (!valid(t.error))
            return false;
        // Each row must have exactly one cell per column, so later code can index a row by column
        // position.
        for (const QStringList &row : t.data.rows)
            if (row.size() != t.data.columns.size())
                return false;
    }
    return true;
}

} // namespace

DatabaseReader::DatabaseReader(QObject *parent) : QObject(parent) {}

DatabaseReader::~DatabaseReader()
{
    // A child still running is killed so that it does not outlive its reader; the wait is at most
    // one second.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

QString DatabaseReader::readerProgram()
{
    if (!readerOverride().isEmpty())
        return readerOverride();
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/pipe-mdb-reader");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStringLiteral(PIPE_LIBEXEC_DIR "/pipe-mdb-reader");
}

void DatabaseReader::setReaderProgram(const QString &program)
{
    readerOverride() = program;
}

void DatabaseReader::addTable(const QString &table)
{
    if (!m_tables.contains(table))
        m_tables << table;
}

void DatabaseReader::start(const QString &path)
{
    // A second call for the same path keeps the running child or the cached result; any other path
    // discards both before starting over.
    if (m_process || m_result) {
        if (path == m_path)
            return;
        if (m_process) {
            m_process->kill();
            m_process->waitForFinished(1000);
        }
        delete m_process;
        m_process = nullptr;
        m_result.reset();
    }
    m_path = path;

    m_process = new QProcess(this);
    m_process->setProcessEnvironment(childEnvironment());
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setStandardErrorFile(QProcess::nullDevice());
    m_process->setStandardInputFile(QProcess::nullDevice());
    // The CPU limit is in whole seconds: the timeout rounded down plus two, so the 5000 ms default
    // gives 7.
    const int cpuSeconds = m_limits.timeoutMs / 1000 + 2;
    // Runs in the child after fork and before exec. The parent-death signal makes the kernel kill
    // the child when its parent goes, even if nobody is waiting on it.
    m_process->setChildProcessModifier([cpuSeconds]() {
        // Dies with the window, and never outlives its limits even if the window stops waiting.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        struct rlimit cpu = {rlim_t(cpuSeconds), rlim_t(cpuSeconds)};
        ::setrlimit(RLIMIT_CPU, &cpu);
#ifndef PIPE_SANITIZED
        // 2048 << 20 bytes is 2 GiB of address space.
        struct rlimit as = {rlim_t(2048) << 20, rlim_t(2048) << 20};
        ::setrlimit(RLIMIT_AS, &as);
#endif
    });
    // The path comes first, then each requested table name in the order it was added.
    QStringList args{path};
    args += m_tables;
    m_process->start(readerProgram(), args, QIODevice::ReadOnly);
}

const DatabaseResult &DatabaseReader::result(const QString &path)
{
    start(path);
    // finish() runs once per read; its result then answers every later call for the same path.
    if (!m_result)
        finish();
    return *m_result;
}

void DatabaseReader::finish()
{
    DatabaseResult failed;
    if (!m_process) {
        failed.fileError = ReadError::ReaderMissing;
        m_result = failed;
        return;
    }
    // A child that never starts is reported as ReaderMissing rather than as a damaged file.
    if (!m_process->waitForStarted(m_limits.timeoutMs)) {
        failed.fileError = ReadError::ReaderMissing;
        m_result = failed;
        return;
    }

    QElapsedTimer clock;
    clock.start();
    bool overLimit = false;
    while (m_process->state() != QProcess::NotRunning) {
        // Short waits let the loop check elapsed time and memory between them; the clock starts
        // only once the child is running.
        m_process->waitForFinished(10);
        if (m_process->state() == QProcess::NotRunning)
            break;
        if (clock.elapsed() > m_limits.timeoutMs
            || residentBytes(m_process->processId()) > m_limits.maxResidentBytes) {
            overLimit = true;
            m_process->kill();
            m_process->waitForFinished(2000);
            break;
        }
    }

    // Read before the QProcess is released; what the child wrote stays buffered after it exits.
    const QByteArray bytes = m_process->readAllStandardOutput();
    const bool cleanExit = !overLimit && m_process->exitStatus() == QProcess::NormalExit
                           && m_process->exitCode() == 0;
    // Cleared so that the next start() creates a fresh process; the object itself is freed later
    // through the event loop or its parent.
    m_process->deleteLater();
    m_process = nullptr;

    if (cleanExit) {
        QDataStream in(bytes);
        // The reader's stream version must match this one, or the fields decode differently.
        in.setVersion(QDataStream::Qt_6_4);
        quint32 magic = 0;
        DatabaseResult r;
        in >> magic >> r;
        // atEnd() rejects trailing bytes, and the status check catches truncated output, so the
        // stream must be exactly one marker plus one result.
        if (magic == 0x50495045 && in.status() == QDataStream::Ok && in.atEnd() && validResult(r)) {
            m_result = r;
            return;
        }
    }
    // A kill over the limits, a crash, a non-zero exit or a stream that fails any check all land
    // here.
    failed.fileError = ReadError::Hung;
    m_result = failed;
}
