// Reads the tables of an Access file in a child process (pipe-mdb-reader) under a time and a
// memory limit, so that no file, however damaged, can crash or hang the window. The read starts
// as soon as the path is known and runs beside the window's own start-up.
#pragma once

#include "tabledata.h"

#include <QObject>
#include <QProcess>

#include <optional>

class DatabaseReader : public QObject
{
    Q_OBJECT
public:
    struct Limits {
        int timeoutMs = 5000;
        qint64 maxResidentBytes = 512ll * 1024 * 1024;
    };

    explicit DatabaseReader(QObject *parent = nullptr);
    ~DatabaseReader() override;

    void setLimits(const Limits &limits) { m_limits = limits; }
    // The tables to read; all are read in one pass over the file.
    void addTable(const QString &table);
    // Starts reading `path`; a later call with the same path reuses that read.
    void start(const QString &path);
    // Waits for the child within the limits and returns what it read of `path`. A crash, a
    // hang, or a child over its memory limit counts as a damaged file.
    const DatabaseResult &result(const QString &path);

    // Where the reader program is looked for: beside this program, then the install location.
    static QString readerProgram();
    static void setReaderProgram(const QString &program);

private:
    void finish();

    Limits m_limits;
    QString m_path;
    QStringList m_tables;
    QProcess *m_process = nullptr;
    std::optional<DatabaseResult> m_result;
};
