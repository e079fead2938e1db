// Windows names are UTF-16: the bytes are their UTF-8 (nativepath.h), turned back at each call.
#include "files.h"
#include "filecalls.h"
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

// Every call here takes its path through nativepath::wide, which turns the UTF-8 bytes into
// UTF-16.
std::wstring wide(const QByteArray &path)
{
    return nativepath::wide(path);
}

// For errorText: what the C library would have said.
int errnoFor(DWORD error)
{
    // Maps Windows error codes to errno values so errorText gives the same Japanese texts as on
    // POSIX; any code not listed becomes EIO.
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
    // lastIndexOf gives -1 when absent, so a bare name gives -1 and createTemporary adds no
    // folder; "a\\b/c.mdb" gives 3.
    return std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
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
    // An empty folder means the working folder; "\\*" matches every entry.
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
        // Names come back as UTF-8 bytes, the form wide() takes back, and the sort below gives
        // byte order as on POSIX.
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
    // _O_BINARY keeps CR LF bytes as written; _O_NOINHERIT keeps the descriptor from child
    // processes.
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
    // Each prefix ending before a separator is tried, then the whole path when i reaches the size;
    // "C:\\out\\x" tries "C:", "C:\\out" and "C:\\out\\x", and a failure on a part only records
    // its errno.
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

namespace calls {

int createTemporary(const QByteArray &path, QByteArray *temp)
{
    const qsizetype slash = lastSeparator(path);
    const QByteArray stem = path.left(slash + 1) + '.' + path.mid(slash + 1) + '.';
    // Up to 100 names are tried, each ending in a random 32-bit number in base 36; _O_EXCL makes a
    // taken name fail with EEXIST, the only error that tries again, and after 100 such failures
    // the result is -1.
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp = stem + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::_wopen(wide(*temp).c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT,
                                _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAt(int fd, qint64 offset, const QByteArray &data)
{
    // No pwrite: the writing goes on where it was.
    const qint64 end = ::_telli64(fd);
    return end >= 0 && ::_lseeki64(fd, offset, SEEK_SET) >= 0 && writeFully(fd, data)
           && ::_lseeki64(fd, end, SEEK_SET) >= 0;
}

bool sync(int fd)
{
    // _commit flushes the file to disk, as fsync does on POSIX.
    return ::_commit(fd) == 0;
}

bool close(int fd)
{
    return ::_close(fd) == 0;
}

bool replace(const QByteArray &from, const QByteArray &to)
{
    // MOVEFILE_REPLACE_EXISTING lets the move overwrite the target; MOVEFILE_WRITE_THROUGH returns
    // only once the move is on disk.
    if (::MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // Converted so that commit's errorText reads the failure like any other.
    errno = errnoFor(::GetLastError());
    return false;
}

void remove(const QByteArray &path)
{
    ::_wunlink(wide(path).c_str());
}

} // namespace calls

} // namespace files
