#include "mdboutput.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A damaged Access 97 file can make libmdb print millions of lines; keep the start only.
constexpr qsizetype keptBytes = 64 * 1024;

} // namespace

LibmdbOutput::LibmdbOutput()
{
    std::fflush(stdout);
    std::fflush(stderr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return; // the lines then reach the terminal, which is untidy but harmless
    m_savedOut = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    m_savedErr = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (m_savedOut < 0 || m_savedErr < 0 || ::dup2(fds[1], 1) < 0 || ::dup2(fds[1], 2) < 0) {
        if (m_savedOut >= 0)
            ::dup2(m_savedOut, 1);
        if (m_savedErr >= 0)
            ::dup2(m_savedErr, 2);
        for (int fd : {m_savedOut, m_savedErr, fds[0], fds[1]})
            if (fd >= 0)
                ::close(fd);
        m_savedOut = m_savedErr = -1;
        return;
    }
    ::close(fds[1]);
    m_readEnd = fds[0];
    // Drained as it comes, so that libmdb never blocks on a full pipe.
    m_drain = std::thread([this] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_readEnd, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EINTR))
                break;
            if (n > 0 && m_text.size() < keptBytes)
                m_text.append(buffer, std::min<qsizetype>(n, keptBytes - m_text.size()));
        }
    });
}

LibmdbOutput::~LibmdbOutput()
{
    finish();
}

QByteArray LibmdbOutput::finish()
{
    if (m_finished || m_readEnd < 0)
        return m_text;
    m_finished = true;
    std::fflush(stdout);
    std::fflush(stderr);
    // Once 1 and 2 point back at the terminal the pipe has no writer left, and the drain ends.
    ::dup2(m_savedOut, 1);
    ::dup2(m_savedErr, 2);
    ::close(m_savedOut);
    ::close(m_savedErr);
    m_drain.join();
    ::close(m_readEnd);
    return m_text;
}

QString LibmdbOutput::trouble(const QByteArray &captured)
{
    if (captured.trimmed().isEmpty())
        return {};
    if (captured.contains("beyond EOF"))
        return QStringLiteral("ファイルが途中で切れているようです");
    if (captured.contains("not a valid table definition page"))
        return QStringLiteral("テーブルの定義のページが壊れているようです");
    if (captured.contains("doesn't match") || captured.contains("brute force"))
        return QStringLiteral("テーブルのページの対応表が壊れているようです");
    if (captured.contains("Unknown Jet version"))
        return QStringLiteral("Access のバージョンを示すバイトが不明な値です");
    return QStringLiteral("ファイルの一部を読み取れませんでした");
}
