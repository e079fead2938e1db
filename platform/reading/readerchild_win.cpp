// The reader runs in a Job object of its own: memory and CPU limits, no second process, killed
// when the window lets go of the job (also when the window dies). A process can only be put in a
// job once it exists, so it is created suspended and resumed once it is in the job: it runs no
// line of its own outside it.
#include "readerchild.h"
#include "nativepath.h"

#include <QObject>

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace readerchild {
namespace {

// Lives with the QProcess, as its child.
class Job : public QObject
{
public:
    explicit Job(QProcess *child) : QObject(child) { setObjectName(QStringLiteral("readerJob")); }
    ~Job() override
    {
        // Kill on close: whatever is still in the job ends here.
        if (job)
            ::CloseHandle(job);
        if (process)
            ::CloseHandle(process);
    }

    qint64 cpuSeconds = 0;
    qint64 memoryBytes = 0;
    PROCESS_INFORMATION *info = nullptr; // QProcess's own, valid only until start() returns
    HANDLE job = nullptr;
    HANDLE process = nullptr; // ours: QProcess closes its handle when the child ends
};

Job *jobOf(QProcess *child)
{
    return child->findChild<Job *>(QStringLiteral("readerJob"), Qt::FindDirectChildrenOnly);
}

HANDLE makeJob(const Job &limits)
{
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info = {};
    JOBOBJECT_BASIC_LIMIT_INFORMATION &basic = info.BasicLimitInformation;
    basic.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_TIME | JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_ACTIVE_PROCESS
                       | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    basic.PerProcessUserTimeLimit.QuadPart = limits.cpuSeconds * 10'000'000; // 100 ns ticks
    basic.ActiveProcessLimit = 1;
    info.ProcessMemoryLimit = SIZE_T(limits.memoryBytes);
    if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info)) {
        ::CloseHandle(job);
        return nullptr;
    }
    return job;
}

// The exit code QProcess::kill() gives.
constexpr DWORD killedByQProcess = 0xf291;
constexpr DWORD invalidImageFormat = 0xC000007B; // STATUS_INVALID_IMAGE_FORMAT, not in winnt.h

} // namespace

QString programName()
{
    return QStringLiteral("pipe-mdb-reader.exe");
}

qint64 budgetSize(const QByteArray &path)
{
    constexpr qint64 largestJetFile = qint64(2) << 30;
    const std::wstring name = nativepath::wide(path);
    struct _stat64 st;
    if (::_wstat64(name.c_str(), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG || st.st_size <= 0)
        return 0;
    // What the file takes on disk, as st_blocks tells on Linux: a sparse file buys nothing.
    DWORD high = 0;
    const DWORD low = ::GetCompressedFileSizeW(name.c_str(), &high);
    qint64 onDisk = qint64(st.st_size);
    if (low != INVALID_FILE_SIZE || ::GetLastError() == NO_ERROR)
        onDisk = (qint64(high) << 32) | low;
    if (onDisk <= 0)
        return 0;
    return std::min({qint64(st.st_size), onDisk, largestJetFile});
}

void setLimits(QProcess *child, qint64 cpuSeconds, qint64 memoryBytes)
{
    auto *job = new Job(child);
    job->cpuSeconds = cpuSeconds;
    job->memoryBytes = memoryBytes;
    // QProcess already adds CREATE_NO_WINDOW where the window has no console.
    child->setCreateProcessArgumentsModifier([job](QProcess::CreateProcessArguments *args) {
        args->flags |= CREATE_SUSPENDED | BELOW_NORMAL_PRIORITY_CLASS;
        job->info = args->processInformation;
    });
}

void started(QProcess *child)
{
    Job *job = jobOf(child);
    if (!job || !job->info || !job->info->hThread)
        return;
    // The thread handle is QProcess's, open until the child has ended.
    const PROCESS_INFORMATION info = *std::exchange(job->info, nullptr);
    ::DuplicateHandle(::GetCurrentProcess(), info.hProcess, ::GetCurrentProcess(), &job->process, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    job->job = makeJob(*job);
    // Without a job the window's own watch still stops it; it runs all the same.
    if (job->job && !::AssignProcessToJobObject(job->job, info.hProcess)) {
        ::CloseHandle(job->job);
        job->job = nullptr;
    }
    ::ResumeThread(info.hThread);
}

qint64 residentBytes(QProcess *child)
{
    const Job *job = jobOf(child);
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!job || !job->process || !::K32GetProcessMemoryInfo(job->process, &counters, sizeof counters))
        return 0;
    return qint64(counters.WorkingSetSize);
}

// Windows gives an exit code and no signal. The job counts the processes its limits ended, and
// only the time limit ends one (the memory limit fails allocations). The reader itself ends with
// 1 only when the window has stopped listening, so a 1 that the window sees is TerminateProcess
// from outside (Task Manager and taskkill /F give 1); so is the console's Ctrl+C. A program
// ending with another code cannot be told from the reader's own failure. The loader's codes mean
// the reader never ran (a DLL missing beside it).
End howEnded(QProcess *child, int exitCode, QProcess::ExitStatus status)
{
    if (const Job *job = jobOf(child); job && job->job) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
        if (::QueryInformationJobObject(job->job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                        nullptr)
            && accounting.TotalTerminatedProcesses > 0)
            return End::OverTime;
    }
    switch (DWORD(exitCode)) {
    case 1:
    case STATUS_CONTROL_C_EXIT:
    case killedByQProcess:
        return End::Stopped;
    case STATUS_DLL_NOT_FOUND:
    case STATUS_ENTRYPOINT_NOT_FOUND:
    case STATUS_ORDINAL_NOT_FOUND:
    case invalidImageFormat:
    case STATUS_DLL_INIT_FAILED:
        return End::Exited;
    default:
        return status == QProcess::CrashExit ? End::Crashed : End::Exited;
    }
}

void killAll(QProcess *child)
{
    if (const Job *job = jobOf(child); job && job->job)
        ::TerminateJobObject(job->job, killedByQProcess);
    child->kill();
}

} // namespace readerchild
