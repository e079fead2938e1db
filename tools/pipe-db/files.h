// Files and folders by the system's own names (bytes, not necessarily UTF-8), so that a folder
// unzipped with code page 932 names works like any other. Error texts are Japanese.
#pragma once

#include "fdwrite.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace files {

bool isDirectory(const QByteArray &path);
bool exists(const QByteArray &path);
// `dir` and `name` with one "/" between them.
QByteArray join(const QByteArray &dir, const QByteArray &name);

// The entries of a folder, "." and ".." left out, in byte order.
bool list(const QByteArray &dir, QList<QByteArray> *names, QString *error);
bool read(const QByteArray &path, QByteArray *data, QString *error);
// Creates the folder and any missing parents.
bool makePath(const QByteArray &dir, QString *error);
bool removeEmptyFolder(const QByteArray &dir);

struct Output {
    QByteArray path;
    QByteArray data;
};
// Writes every file under a temporary name in its own folder, and only when all are written
// renames them into place, so that a full disk or a bad folder replaces nothing and leaves no
// partial file. `failed` names the file at fault.
bool writeAll(const QList<Output> &outputs, QByteArray *failed, QString *error);

// A file written piece by piece under a temporary name in its own folder, so that a table of
// any size never needs to be whole in memory. commit() renames it into place; a file never
// committed leaves nothing behind.
class PendingFile
{
public:
    explicit PendingFile(const QByteArray &path) : m_path(path) {}
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    const QByteArray &path() const { return m_path; }
    bool open(QString *error);
    // Buffered; false once a write has failed.
    bool write(const QByteArray &data, QString *error);
    // Replaces bytes already written: for a header that is known only at the end.
    bool writeAt(qint64 offset, const QByteArray &data, QString *error);
    // Writes what is buffered and makes it durable.
    bool close(QString *error);
    bool commit(QString *error);

private:
    bool flush(QString *error);

    QByteArray m_path;
    QByteArray m_temp;
    QByteArray m_buffer;
    int m_fd = -1;
    bool m_committed = false;
};

// The Japanese text for an errno value.
QString errorText(int errnum);

// All of `data` to the descriptor; false with errno set.
inline bool writeFully(int fd, const QByteArray &data)
{
    return fdwrite::all(fd, data.constData(), data.size());
}

} // namespace files
