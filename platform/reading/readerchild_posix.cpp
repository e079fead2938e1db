#include "readerchild.h"

#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace readerchild {
namespace {

// Sets both limits, never above the hard limit the window itself runs under. The soft limit of
// the CPU time sits a second below the hard one, so that a runaway gets SIGXCPU, which says
// "time", rather than SIGKILL, which says "stopped from outside".
void setLimit(int resource, rlim_t soft, rlim_t hard)
{
    struct rlimit limit;
    if (::getrlimit(resource, &limit) != 0)
        return;
    if (limit.rlim_max != RLIM_INFINITY) {
        hard = std::min(hard, limit.rlim_max);
        soft = std::min(soft, hard);
    }
    limit.rlim_cur = soft;
    limit.rlim_max = hard;
    ::setrlimit(resource, &limit);
}

// Descriptors the window holds without close-on-exec (its own, or ones it inherited) must not
// reach the reader. Marked rather than closed: QProcess learns of a failed exec through a pipe
// of its own that must stay open until the exec.
void closeOnExecFromThree()
{
#ifdef CLOSE_RANGE_CLOEXEC
    if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0)
        return;
#endif
    struct rlimit files;
    const rlim_t top = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                           ? std::min<rlim_t>(files.rlim_cur, 1 << 16)
                           : 1 << 16;
    for (int fd = 3; rlim_t(fd) < top; ++fd)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Signals that someone sends (a user, a session ending, the kernel out of memory), not ones a
// fault in the reader raises; the window's own kills are never reported.
bool stoppedFromOutside(int signal)
{
    return signal == SIGKILL || signal == SIGTERM || signal == SIGINT || signal == SIGHUP || signal == SIGQUIT;
}

} // namespace

QString programName()
{
    return QStringLiteral("pipe-mdb-reader");
}

qint64 budgetSize(const QByteArray &path)
{
    constexpr qint64 largestJetFile = qint64(2) << 30;
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_blocks <= 0)
        return 0;
    const qint64 blocks = qint64(st.st_blocks);
    const qint64 onDisk = blocks > largestJetFile / 512 ? largestJetFile : blocks * 512;
    return std::min({qint64(st.st_size), onDisk, largestJetFile});
}

void setLimits(QProcess *child, qint64 cpuSeconds, qint64 memoryBytes)
{
    const rlim_t cpu = rlim_t(cpuSeconds);
    // Address space, not resident memory: libraries and glib's arenas reserve far more than they
    // touch (and the reader maps the file).
    const rlim_t addressSpace = rlim_t(memoryBytes);
    child->setChildProcessModifier([cpu, addressSpace]() {
        // Dies with the window, and keeps to its limits even if the window stops watching.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A group of its own, so that anything it leaves behind goes with it.
        ::setpgid(0, 0);
        // Background work: the window and the display server come first, so that a large file
        // never slows the window's own drawing.
        ::setpriority(PRIO_PROCESS, 0, 10);
        setLimit(RLIMIT_CPU, cpu, cpu + 1);
        setLimit(RLIMIT_CORE, 0, 0);
#ifndef PIPE_SANITIZED
        setLimit(RLIMIT_AS, addressSpace, addressSpace);
#else
        Q_UNUSED(addressSpace); // the sanitizers reserve terabytes of shadow memory
#endif
        closeOnExecFromThree();
    });
}

void started(QProcess *) {}

qint64 residentBytes(QProcess *child)
{
    const qint64 pid = child->processId();
    if (pid <= 0)
        return 0;
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

End howEnded(QProcess *, int exitCode, QProcess::ExitStatus status)
{
    if (status == QProcess::NormalExit)
        return End::Exited;
    if (exitCode == SIGXCPU)
        return End::OverTime; // its own CPU limit
    return stoppedFromOutside(exitCode) ? End::Stopped : End::Crashed;
}

void killAll(QProcess *child)
{
    if (const qint64 pid = child->processId(); pid > 0)
        ::kill(-pid_t(pid), SIGKILL); // its group: the reader and anything it started
    child->kill();
}

} // namespace readerchild
