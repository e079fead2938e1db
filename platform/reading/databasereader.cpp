#include "databasereader.h"
#include "config.h"
#include "readerchild.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

QString &readerOverride()
{
    static QString program;
    return program;
}

DatabaseReader::Limits &defaults()
{
    static DatabaseReader::Limits limits;
    return limits;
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

qint64 seconds(qint64 ms)
{
    return ms / 1000 + 1;
}

// How often the child's clock and memory are looked at while it runs.
constexpr int watchIntervalMs = 25;

} // namespace

DatabaseReader::DatabaseReader(QObject *parent) : QObject(parent), m_limits(defaults())
{
    m_watch.setInterval(watchIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, &DatabaseReader::watch);
}

DatabaseReader::~DatabaseReader()
{
    retire();
}

void DatabaseReader::setDefaultLimits(const Limits &limits)
{
    defaults() = limits;
}

DatabaseReader::Limits DatabaseReader::defaultLimits()
{
    return defaults();
}

QString DatabaseReader::readerProgram()
{
    if (!readerOverride().isEmpty())
        return readerOverride();
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + readerchild::programName();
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
    if (find(table))
        return;
    Entry entry;
    entry.name = table;
    m_tables.append(entry);
    // A table asked for late is read by a child of its own once the current one is done.
    if (m_started && !m_child)
        launch();
}

const DatabaseReader::Entry *DatabaseReader::find(const QString &table) const
{
    const auto it = std::find_if(m_tables.cbegin(), m_tables.cend(), [&](const Entry &e) { return e.name == table; });
    return it == m_tables.cend() ? nullptr : &*it;
}

bool DatabaseReader::isRead(const QString &table) const
{
    const Entry *e = find(table);
    return e && e->read;
}

ReadError DatabaseReader::error(const QString &table) const
{
    const Entry *e = find(table);
    return e && e->read ? e->error : ReadError::None;
}

CompactTable DatabaseReader::table(const QString &table) const
{
    const Entry *e = find(table);
    return e && e->read ? e->data : CompactTable();
}

void DatabaseReader::start(const QByteArray &nativePath)
{
    if (m_started && nativePath == m_path)
        return;
    retire();
    ++m_generation;
    m_started = true;
    m_path = nativePath;
    for (Entry &e : m_tables) {
        const QString name = e.name;
        e = Entry();
        e.name = name;
    }
    launch();
}

void DatabaseReader::launch()
{
    m_asked.clear();
    m_next = 0;
    m_statusSeen = false;
    for (int i = 0; i < m_tables.size(); ++i)
        if (!m_tables[i].read)
            m_asked << i;
    if (m_asked.isEmpty())
        return;

    if (m_path.isEmpty()) {
        // No folder, so no file to read and no child to start; the answer still comes from the
        // event loop, as every answer does.
        QTimer::singleShot(0, this, [this, generation = m_generation] {
            for (int i = 0; i < m_tables.size() && generation == m_generation; ++i)
                if (!m_tables[i].read)
                    deliver(i, ReadError::FolderGone);
        });
        return;
    }

    m_fileSize = readerchild::budgetSize(m_path);
    m_residentLimit = m_limits.residentFor(m_fileSize);
    m_decoder = readerprotocol::FrameDecoder();
    m_decoder.setMaxFrameBytes(m_residentLimit);
    m_deadline.setRemainingTime(m_limits.openMs);

    auto *child = new QProcess(this);
    m_child = child;
    child->setProcessEnvironment(childEnvironment());
    child->setProcessChannelMode(QProcess::SeparateChannels);
    child->setStandardErrorFile(QProcess::nullDevice());
    child->setStandardInputFile(QProcess::nullDevice());
    // The whole run's CPU time: the window stops each step at its own deadline, and these hard
    // limits hold should the window not be there to watch.
    const qint64 tableMs = m_limits.tableMsFor(m_fileSize);
    const qint64 cpuSeconds = seconds(m_limits.openMs) + qint64(m_asked.size()) * seconds(tableMs) + 1;
    // Only a runaway's: libraries and glib's arenas reserve far more than they touch.
    const qint64 memory = std::max(qint64(2048) << 20, std::min<qint64>(m_residentLimit, qint64(1) << 46) * 2);
    readerchild::setLimits(child, cpuSeconds, memory);
    connect(child, &QProcess::readyReadStandardOutput, this, &DatabaseReader::readOutput);
    connect(child, &QProcess::finished, this, &DatabaseReader::childFinished);
    // Queued: QProcess may report a failed start from inside start().
    connect(child, &QProcess::errorOccurred, this, [this, child, serial = ++m_childSerial](QProcess::ProcessError e) {
        if (serial == m_childSerial && child == m_child && e == QProcess::FailedToStart)
            abandonChild(ReadError::ReaderMissing, ReadError::ReaderMissing);
    }, Qt::QueuedConnection);

    QStringList arguments{QString::fromLatin1(readerprotocol::encodePath(m_path))};
    for (int i : std::as_const(m_asked))
        arguments << m_tables[i].name;
    child->start(readerProgram(), arguments, QIODevice::ReadOnly);
    if (child->state() != QProcess::NotRunning)
        readerchild::started(child);
    m_watch.start();
}

void DatabaseReader::collectAvailable()
{
    // A child that answers may end or be replaced meanwhile; each is asked until it has nothing.
    for (QProcess *child = m_child; child && child->waitForReadyRead(0); child = m_child) {
    }
}

void DatabaseReader::readOutput()
{
    while (m_child) {
        const qint64 n = m_child->read(m_decoder.space(), m_decoder.spaceSize());
        if (n <= 0)
            return;
        const bool wasInFrame = m_decoder.inFrame();
        if (!m_decoder.advance(n)) {
            abandonChild(ReadError::NotDatabase, ReadError::TableDamaged);
            return;
        }
        // A table has been read and is on its way: its transfer gets a budget of its own.
        if (!wasInFrame && m_decoder.inFrame())
            m_deadline.setRemainingTime(m_limits.tableMsFor(m_fileSize));
        if (std::optional<readerprotocol::Frame> frame = m_decoder.takeFrame())
            handle(std::move(*frame));
    }
}

void DatabaseReader::handle(readerprotocol::Frame &&frame)
{
    using readerprotocol::FrameKind;
    const quint64 generation = m_generation;
    if (!m_statusSeen) {
        if (frame.kind != FrameKind::Status) {
            abandonChild(ReadError::NotDatabase, ReadError::TableDamaged);
            return;
        }
        m_statusSeen = true;
        if (frame.error != ReadError::None) {
            // The file's answer is every table's.
            const QList<int> asked = m_asked;
            retire();
            for (int i : asked)
                if (generation == m_generation)
                    deliver(i, frame.error);
            if (generation == m_generation && !m_child)
                launch(); // tables asked for while this child ran
            return;
        }
        m_deadline.setRemainingTime(m_limits.tableMsFor(m_fileSize));
        return;
    }
    if (frame.kind != FrameKind::Table || frame.table != quint32(m_next) || m_next >= m_asked.size()) {
        abandonChild(ReadError::NotDatabase, ReadError::TableDamaged);
        return;
    }
    const int entry = m_asked[m_next++];
    const bool last = m_next == m_asked.size();
    if (last)
        retire();
    else
        m_deadline.setRemainingTime(m_limits.tableMsFor(m_fileSize));
    deliver(entry, frame.error, std::move(frame.data));
    if (last && generation == m_generation && !m_child)
        launch(); // tables asked for while this child ran
}

void DatabaseReader::childFinished(int exitCode, QProcess::ExitStatus status)
{
    if (!m_child)
        return;
    readOutput(); // whatever it wrote before it ended
    if (!m_child || m_child->state() != QProcess::NotRunning)
        return;
    const readerchild::End end = readerchild::howEnded(m_child, exitCode, status);
    if (end == readerchild::End::Exited && exitCode != 0 && !m_statusSeen)
        abandonChild(ReadError::ReaderMissing, ReadError::TableDamaged); // could not run at all
    else if (end == readerchild::End::OverTime)
        abandonChild(ReadError::Hung, ReadError::TableHung);
    else if (end == readerchild::End::Stopped)
        abandonChild(ReadError::Stopped, ReadError::TableStopped);
    else
        abandonChild(ReadError::NotDatabase, ReadError::TableDamaged);
}

void DatabaseReader::watch()
{
    if (!m_child)
        return;
    const bool overTime = m_deadline.hasExpired();
    // A window kept busy past the deadline (building itself on a slow machine) may have left an
    // answer in the pipe that QProcess has not taken in yet: take it before judging.
    if (overTime)
        collectAvailable();
    if (!m_child || (overTime && !m_deadline.hasExpired()))
        return;
    if (overTime)
        abandonChild(ReadError::Hung, ReadError::TableHung);
    else if (readerchild::residentBytes(m_child) > m_residentLimit)
        abandonChild(ReadError::OverMemory, ReadError::TableOverMemory);
}

void DatabaseReader::abandonChild(ReadError beforeStatus, ReadError inTable)
{
    const quint64 generation = m_generation;
    const bool statusSeen = m_statusSeen;
    const QList<int> rest = m_asked.mid(m_next);
    retire();
    if (rest.isEmpty())
        return;
    if (!statusSeen) {
        // The file itself could not be opened: never once more per table.
        for (int i : rest)
            if (generation == m_generation)
                deliver(i, beforeStatus);
    } else {
        deliver(rest.first(), inTable);
    }
    if (generation == m_generation && !m_child)
        launch(); // the tables after it, with a new child; or any asked for meanwhile
}

void DatabaseReader::retire()
{
    m_watch.stop();
    QProcess *child = std::exchange(m_child, nullptr);
    m_asked.clear();
    m_next = 0;
    m_decoder = readerprotocol::FrameDecoder();
    if (!child)
        return;
    child->disconnect(this);
    if (child->state() == QProcess::NotRunning) {
        child->deleteLater();
        return;
    }
    // Reaped once it has gone, without anyone waiting for it: a child stuck in the kernel
    // (a file on a hung network share) may take its time to die.
    child->setParent(nullptr);
    connect(child, &QProcess::finished, child, &QObject::deleteLater);
    readerchild::killAll(child);
}

void DatabaseReader::deliver(int entry, ReadError error, CompactTable data)
{
    Entry &e = m_tables[entry];
    if (e.read)
        return;
    e.read = true;
    e.error = error;
    e.data = error == ReadError::None ? std::move(data) : CompactTable();
    const QString name = e.name;
    const quint64 generation = m_generation;
    emit tableRead(name);
    if (generation != m_generation)
        return;
    if (std::all_of(m_tables.cbegin(), m_tables.cend(), [](const Entry &t) { return t.read; }))
        emit finished();
}
