// Windows names are UTF-16: the bytes are their UTF-8 (nativepath.h), turned back at each call.
#include "files.h"
#include "nativepath.h"

#include <QRandomGenerator>

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace files {
namespace {

std::wstring wide(const QByteArray &path)
{
    return nativepath::wide(path);
}

// For errorText: what the C library would have said.
int errnoFor(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    default:
        return EIO;
    }
}

// Where the folder part of a path ends: Windows takes either slash.
qsizetype lastSeparator(const QByteArray &path)
{
    return std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
}

// A new file beside `path`, named so that no other writer picks the same; -1 with errno set.
int createTemporary(const QByteArray &path, QByteArray *temp)
{
    const qsizetype slash = lastSeparator(path);
    const QByteArray stem = path.left(slash + 1) + '.' + path.mid(slash + 1) + '.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp = stem + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::_wopen(wide(*temp).c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT,
                                _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool replace(const QByteArray &from, const QByteArray &to)
{
    if (::MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = errnoFor(::GetLastError());
    return false;
}

void remove(const QByteArray &path)
{
    ::_wunlink(wide(path).c_str());
}

} // namespace

bool isDirectory(const QByteArray &path)
{
    struct _stat64 st;
    return ::_wstat64(wide(path).c_str(), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR;
}

bool exists(const QByteArray &path)
{
    return ::GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool list(const QByteArray &dir, QList<QByteArray> *names, QString *error)
{
    names->clear();
    WIN32_FIND_DATAW entry;
    const std::wstring pattern = wide(dir.isEmpty() ? QByteArray(".") : dir) + L"\\*";
    const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD e = ::GetLastError();
        if (e == ERROR_FILE_NOT_FOUND) // a folder with nothing in it, not even "."
            return true;
        *error = errorText(errnoFor(e));
        return false;
    }
    do {
        const QByteArray name = QString::fromWCharArray(entry.cFileName).toUtf8();
        if (name != "." && name != "..")
            *names << name;
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    std::sort(names->begin(), names->end());
    return true;
}

bool read(const QByteArray &path, QByteArray *data, QString *error)
{
    const int fd = ::_wopen(wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        *error = errorText(errno);
        return false;
    }
    data->clear();
    char buffer[65536];
    for (;;) {
        const int n = ::_read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            *error = errorText(errno);
            ::_close(fd);
            return false;
        }
        data->append(buffer, n);
    }
    ::_close(fd);
    return true;
}

bool removeEmptyFolder(const QByteArray &dir)
{
    return ::_wrmdir(wide(dir).c_str()) == 0;
}

bool makePath(const QByteArray &dir, QString *error)
{
    if (isDirectory(dir))
        return true;
    // The parts before the last may be a drive or a share, which cannot be made: only the folder
    // itself tells whether it worked.
    int lastErrno = 0;
    for (qsizetype i = 1; i <= dir.size(); ++i) {
        if (i < dir.size() && dir[i] != '/' && dir[i] != '\\')
            continue;
        const QByteArray part = dir.left(i);
        if (!isDirectory(part) && ::_wmkdir(wide(part).c_str()) != 0 && errno != EEXIST)
            lastErrno = errno;
    }
    if (!isDirectory(dir)) {
        *error = errorText(lastErrno ? lastErrno : ENOTDIR);
        return false;
    }
    return true;
}

PendingFile::~PendingFile()
{
    if (m_fd >= 0)
        ::_close(m_fd);
    if (!m_committed && !m_temp.isEmpty())
        remove(m_temp);
}

bool PendingFile::open(QString *error)
{
    m_fd = createTemporary(m_path, &m_temp);
    if (m_fd < 0) {
        *error = errorText(errno);
        m_temp.clear();
        return false;
    }
    return true;
}

bool PendingFile::writeAt(qint64 offset, const QByteArray &data, QString *error)
{
    if (!flush(error))
        return false;
    // No pwrite: the writing goes on where it was.
    const qint64 end = ::_telli64(m_fd);
    if (end < 0 || ::_lseeki64(m_fd, offset, SEEK_SET) < 0 || !writeFully(m_fd, data)
        || ::_lseeki64(m_fd, end, SEEK_SET) < 0) {
        *error = errorText(errno ? errno : EIO);
        return false;
    }
    return true;
}

bool PendingFile::close(QString *error)
{
    if (!flush(error))
        return false;
    const bool synced = ::_commit(m_fd) == 0;
    const int syncErrno = errno;
    const bool closed = ::_close(m_fd) == 0;
    m_fd = -1;
    if (!synced || !closed) {
        *error = errorText(synced ? errno : syncErrno);
        return false;
    }
    return true;
}

bool PendingFile::commit(QString *error)
{
    if (!replace(m_temp, m_path)) {
        *error = errorText(errno);
        return false;
    }
    m_committed = true;
    return true;
}

} // namespace files
