#include "confinement.h"

#include <seccomp.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iconv.h>
#include <initializer_list>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

namespace confinement {
namespace {

void pinLimit(int resource, rlim_t value)
{
    const struct rlimit limit = {value, value};
    ::setrlimit(resource, &limit);
}

// A rule per call, so that one the running libseccomp does not know costs only itself.
void allow(scmp_filter_ctx ctx, int call)
{
    seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 0);
}

// The limits and the filter would bind valgrind's own calls too (its log, and the translated code
// it runs from memory it maps executable), so memcheck checks the reader unconfined.
bool underValgrind()
{
    return RUNNING_ON_VALGRIND;
}

} // namespace

void setHardLimits()
{
    if (underValgrind())
        return;
    // A write to a file (standard error sent to one) then fails rather than ending the reader.
    std::signal(SIGXFSZ, SIG_IGN);
    pinLimit(RLIMIT_FSIZE, 0);
    pinLimit(RLIMIT_NPROC, 0);
    pinLimit(RLIMIT_CORE, 0);
    // The soft limits the window set become the hard ones; the CPU time keeps one second beyond,
    // so that running out of it raises SIGXCPU ("time") before the kernel's SIGKILL.
    struct rlimit limit;
    if (::getrlimit(RLIMIT_AS, &limit) == 0) {
        limit.rlim_max = limit.rlim_cur;
        ::setrlimit(RLIMIT_AS, &limit);
    }
    if (::getrlimit(RLIMIT_CPU, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur + 1 < limit.rlim_max) {
        limit.rlim_max = limit.rlim_cur + 1;
        ::setrlimit(RLIMIT_CPU, &limit);
    }
}

iconv_t keptConverters[3];

void preloadConverters()
{
    // Jet 4 text is UCS-2, which glibc converts without a module, but its module list is read
    // on first use. Jet 3 files are read as code page 932 (Japanese) or 1252; the converters stay
    // loaded while these descriptors are open, which is the whole run.
    int i = 0;
    for (const char *from : {"UCS-2LE", "CP932", "CP1252"})
        keptConverters[i++] = ::iconv_open("UTF-8", from);
}

bool confine()
{
    if (underValgrind()) {
        std::fputs("pipe-mdb-reader: under valgrind; reading unconfined\n", stderr);
        return false;
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        std::fputs("pipe-mdb-reader: no_new_privs is not available; reading unconfined\n", stderr);
        return false;
    }
    // Whatever is not allowed fails with EPERM rather than ending the process: glibc and glib
    // probe a few calls (terminals, clocks, files) that the reader can do without.
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!ctx)
        return false;
    const scmp_datum_t self = scmp_datum_t(::getpid());

    for (const int call : {SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(lseek), SCMP_SYS(fstat),
                           SCMP_SYS(newfstatat), SCMP_SYS(close), SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap),
                           SCMP_SYS(madvise), SCMP_SYS(getrusage), SCMP_SYS(getpid), SCMP_SYS(gettid),
                           SCMP_SYS(clock_gettime), SCMP_SYS(gettimeofday), SCMP_SYS(futex), SCMP_SYS(getrandom),
                           SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigreturn),
                           SCMP_SYS(sched_yield), SCMP_SYS(exit), SCMP_SYS(exit_group)})
        allow(ctx, call);
    // Its answer on standard output, libmdb's warnings on standard error; nothing else.
    for (const int call : {SCMP_SYS(write), SCMP_SYS(writev)}) {
        seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 1, SCMP_A0(SCMP_CMP_EQ, STDOUT_FILENO));
        seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 1, SCMP_A0(SCMP_CMP_EQ, STDERR_FILENO));
    }
    // Memory, never executable.
    for (const int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)})
        seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    // Limits may be read, never set.
    seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2, SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, 0));
    // abort() signals this process itself; no other.
    seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(kill), 1, SCMP_A0(SCMP_CMP_EQ, self));
    seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_EQ, self));
#ifdef PIPE_SANITIZED
    // The sanitizers' reports read /proc/self/maps and symbolize through it; a report that cannot
    // name its frames would hide the fault it reports. Read-only, in the sanitizer build alone.
    seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, O_ACCMODE, O_RDONLY));
    for (const int call : {SCMP_SYS(readlink), SCMP_SYS(readlinkat), SCMP_SYS(sigaltstack), SCMP_SYS(prctl), SCMP_SYS(sched_getaffinity)})
        allow(ctx, call);
#endif

    const int loaded = seccomp_load(ctx);
    seccomp_release(ctx);
    if (loaded != 0) {
        std::fputs("pipe-mdb-reader: this kernel has no seccomp; reading unconfined\n", stderr);
        return false;
    }
    return true;
}

} // namespace confinement
