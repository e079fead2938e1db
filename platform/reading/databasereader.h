// Reads the tables of an Access file in a child process (pipe-mdb-reader), so that no file,
// however damaged, can crash, hang or freeze the window. Nothing here waits: start() returns at
// once, and each table is announced as it arrives.
//
// The child first reports the file's status (opened, catalogue read), then hands back each table
// as soon as it has read it. A child that crashes, hangs or grows past its limits before the
// status costs the whole file; after it, only the table it was reading, and a new child goes on
// with the rest.
#pragma once

#include "compacttable.h"
#include "readerprotocol.h"
#include "tabledata.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QProcess>
#include <QTimer>

class DatabaseReader : public QObject
{
    Q_OBJECT
public:
    using Limits = readerprotocol::Limits;

    explicit DatabaseReader(QObject *parent = nullptr);
    ~DatabaseReader() override;

    // For the reads started after this; every new reader starts with the defaults.
    void setLimits(const Limits &limits) { m_limits = limits; }
    static void setDefaultLimits(const Limits &limits);
    static Limits defaultLimits();

    // The tables to read, before start().
    void addTable(const QString &table);
    // Starts reading the file at `nativePath` and returns at once. An empty path means that the
    // working folder is gone: every table then fails with FolderGone. A second call with the same
    // path changes nothing; with another path, the first read is dropped.
    void start(const QByteArray &nativePath);
    QByteArray path() const { return m_path; }

    // Takes what the reader has written so far now, rather than when the event loop comes to it;
    // never waits. Tables complete in it are announced before this returns.
    void collectAvailable();

    // Whether the table's result has arrived.
    bool isRead(const QString &table) const;
    // Once read: why the table could not be read, or None.
    ReadError error(const QString &table) const;
    // Once read: its cells; empty when it could not be read.
    CompactTable table(const QString &table) const;

    // Where the reader program is looked for: beside this program, then the install location.
    static QString readerProgram();
    static void setReaderProgram(const QString &program);

signals:
    void tableRead(const QString &table);
    void finished();

private:
    struct Entry {
        QString name;
        bool read = false;
        ReadError error = ReadError::None;
        CompactTable data;
    };

    void launch();
    void readOutput();
    void childFinished(int exitCode, QProcess::ExitStatus status);
    void childFailedToStart();
    void watch();
    void handle(readerprotocol::Frame &&frame);
    // The child stopped answering as it should: the file fails before its status, else the
    // table it was reading.
    void abandonChild(ReadError beforeStatus, ReadError inTable);
    void retire();
    void deliver(int entry, ReadError error, CompactTable data = {});
    const Entry *find(const QString &table) const;

    Limits m_limits;
    QList<Entry> m_tables;
    QByteArray m_path;
    bool m_started = false;
    quint64 m_generation = 0; // one per start(): answers meant for an earlier read are dropped
    quint64 m_childSerial = 0;

    QProcess *m_child = nullptr;
    QList<int> m_asked; // the entries the child reads, in its order
    int m_next = 0;     // the first of those not yet handed back
    bool m_statusSeen = false;
    qint64 m_fileSize = 0; // what the file may cost, as the window measured it
    qint64 m_residentLimit = 0;
    QDeadlineTimer m_deadline;
    QTimer m_watch;
    readerprotocol::FrameDecoder m_decoder;
};
