/*
 * POSIX side of files.h: folder and file calls by byte names, Japanese errno texts, and
 * PendingFile. A PendingFile writes into a temporary sibling from calls::createTemporary, buffers
 * appends up to 1 MiB, syncs on close() and renames over its target on commit(), and its
 * destructor removes a temporary never committed. writeAll writes and closes every output before
 * committing any, so a failure while writing replaces no target.
 */
#include "files.h"
#include "filecalls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace files {

#ifndef _WIN32
namespace {

// Mode for a new file: what the target already has, else what the umask allows.
mode_t modeFor(const QByteArray &path)
{
    // stat follows links, so a link's target gives the mode; 07777 keeps the permission and
    // special bits, not the file type.
    struct stat st;
    if (::stat(path.constData(), &st) == 0)
        return st.st_mode & 07777;
    // The umask can only be read by setting it, so it is put back at once; with umask 022 the
    // result is 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace
#endif

QString errorText(int errnum)
{
    switch (errnum) {
    case ENOENT:
        return QStringLiteral("ファイルかフォルダーが見つかりません");
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセス許可がありません");
    case ENOTDIR:
        return QStringLiteral("途中にフォルダーでないものがあります");
    case EISDIR:
        return QStringLiteral("フォルダーです");
    case ENOSPC:
        return QStringLiteral("ディスクに空きがありません");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("ディスク使用量の上限に達しました");
#endif
    case EROFS:
        return QStringLiteral("読み取り専用のファイル システムです");
    case ENAMETOOLONG:
        return QStringLiteral("名前が長すぎます");
    case EIO:
        return QStringLiteral("入出力エラーが起きました");
    default:
        // Unlisted values keep their number and strerror's text, read in the local 8-bit encoding.
        return QStringLiteral("システム エラー %1（%2）").arg(errnum).arg(QString::fromLocal8Bit(std::strerror(errnum)));
    }
}

QByteArray join(const QByteArray &dir, const QByteArray &name)
{
    // ("out", "a.csv") and ("out/", "a.csv") both give "out/a.csv"; an empty folder gives the name
    // alone, relative to the working folder.
    if (dir.isEmpty())
        return name;
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

PendingFile::~PendingFile()
{
    if (m_fd >= 0)
        calls::close(m_fd);
    if (!m_committed && !m_temp.isEmpty())
        calls::remove(m_temp);
}

bool PendingFile::open(QString *error)
{
    // On failure m_temp is cleared, so the destructor unlinks nothing.
    m_fd = calls::createTemporary(m_path, &m_temp);
    if (m_fd < 0) {
        *error = errorText(errno);
        m_temp.clear();
        return false;
    }
    return true;
}

bool PendingFile::writeAt(qint64 offset, const QByteArray &data, QString *error)
{
    // Flushing first puts the bytes to be replaced into the file itself rather than the buffer.
    if (!flush(error))
        return false;
    if (!calls::writeAt(m_fd, offset, data)) {
        *error = errorText(errno ? errno : EIO);
        return false;
    }
    return true;
}

bool PendingFile::close(QString *error)
{
    if (!flush(error))
        return false;
    const bool synced = calls::sync(m_fd);
    // Kept before close() can overwrite errno; when both fail, sync's error is the one reported.
    const int syncErrno = errno;
    const bool closed = calls::close(m_fd);
    // Closed even when sync failed, so the destructor never closes it twice; the temporary is
    // still removed there.
    m_fd = -1;
    if (!synced || !closed) {
        *error = errorText(synced ? errno : syncErrno);
        return false;
    }
    return true;
}

bool PendingFile::commit(QString *error)
{
    if (!calls::replace(m_temp, m_path)) {
        *error = errorText(errno);
        return false;
    }
    // From here the destructor no longer unlinks the temporary name.
    m_committed = true;
    return true;
}

bool PendingFile::flush(QString *error)
{
    if (m_fd < 0 || !writeFully(m_fd, m_buffer)) {
        *error = errorText(m_fd < 0 ? EBADF : errno);
        return false;
    }
    m_buffer.clear();
    return true;
}

bool PendingFile::write(const QByteArray &data, QString *error)
{
    m_buffer += data;
    // Only a buffer of 1 << 20 = 1,048,576 bytes or more is flushed: 600 KiB then 500 KiB flushes
    // on the second call.
    return m_buffer.size() < (1 << 20) || flush(error);
}

bool writeAll(const QList<Output> &outputs, QByteArray *failed, QString *error)
{
    // A file not committed removes its temporary one when it goes.
    std::vector<std::unique_ptr<PendingFile>> written;
    for (const Output &out : outputs) {
        auto file = std::make_unique<PendingFile>(out.path);
        // Each file is closed before the next opens, so one descriptor is open at a time.
        if (!file->open(error) || !file->write(out.data, error) || !file->close(error)) {
            *failed = out.path;
            return false;
        }
        written.push_back(std::move(file));
    }
    for (const auto &file : written) {
        // A rename that fails stops the loop: earlier outputs are already in place, and the rest's
        // temporaries go with `written`.
        if (!file->commit(error)) {
            *failed = file->path();
            return false;
        }
    }
    return true;
}

#ifndef _WIN32
bool isDirectory(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const QByteArray &path)
{
    struct stat st;
    // lstat, unlike isDirectory's stat, counts a link whose target is missing as existing.
    return ::lstat(path.constData(), &st) == 0;
}

bool list(const QByteArray &dir, QList<QByteArray> *names, QString *error)
{
    names->clear();
    DIR *d = ::opendir(dir.constData());
    if (!d) {
        *error = errorText(errno);
        return false;
    }
    while (const dirent *e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            *names << name;
    }
    ::closedir(d);
    std::sort(names->begin(), names->end());
    return true;
}

bool read(const QByteArray &path, QByteArray *data, QString *error)
{
    // O_CLOEXEC keeps the descriptor out of any child process started meanwhile.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errorText(errno);
        return false;
    }
    data->clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = errorText(errno);
            ::close(fd);
            return false;
        }
        data->append(buffer, n);
    }
    ::close(fd);
    return true;
}

bool removeEmptyFolder(const QByteArray &dir)
{
    return ::rmdir(dir.constData()) == 0;
}

bool makePath(const QByteArray &dir, QString *error)
{
    if (isDirectory(dir))
        return true;
    // Starting at index 1 keeps an absolute path's leading "/" from making an empty part; "a/b/c"
    // tries "a", "a/b", then "a/b/c", with mode 0777 cut by the umask.
    for (qsizetype slash = dir.indexOf('/', 1); ; slash = dir.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? dir : dir.left(slash);
        if (!part.isEmpty() && !isDirectory(part) && ::mkdir(part.constData(), 0777) != 0 && errno != EEXIST) {
            *error = errorText(errno);
            return false;
        }
        if (slash < 0)
            break;
    }
    // A part that exists as a file passes the loop through EEXIST; this check catches it.
    if (!isDirectory(dir)) {
        *error = errorText(ENOTDIR);
        return false;
    }
    return true;
}

namespace calls {

int createTemporary(const QByteArray &path, QByteArray *temp)
{
    const qsizetype slash = path.lastIndexOf('/');
    *temp = path.left(slash + 1) + '.' + path.mid(slash + 1) + ".XXXXXX";
    const int fd = ::mkostemp(temp->data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fchmod(fd, modeFor(path)) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(temp->constData());
        // errno is restored so the caller reports fchmod's error, not that of close or unlink.
        errno = e;
        return -1;
    }
    return fd;
}

bool writeAt(int fd, qint64 offset, const QByteArray &data)
{
    for (qsizetype done = 0; done < data.size();) {
        // pwrite leaves the file offset alone, so later buffered appends still go to the end.
        const ssize_t n = ::pwrite(fd, data.constData() + done, size_t(data.size() - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes becomes EIO, so the caller never reads a stale errno.
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

bool sync(int fd)
{
    return ::fsync(fd) == 0;
}

bool close(int fd)
{
    return ::close(fd) == 0;
}

bool replace(const QByteArray &from, const QByteArray &to)
{
    // The temporary lies in the target's folder, so rename replaces the target in one step.
    return ::rename(from.constData(), to.constData()) == 0;
}

void remove(const QByteArray &path)
{
    ::unlink(path.constData());
}

} // namespace calls
#endif

} // namespace files
