// Built into a test copy of the reader only (pipe-mdb-reader-probe): once the reader has opened
// its file and shut itself in, exactly where libmdb would start, it tries one thing that code
// running there must not be able to do, and says by its exit code whether that worked.
//
//   pipe-mdb-reader-probe --probe=ACTION[:ARGUMENT] FILE        confined, as the reader runs
//   pipe-mdb-reader-probe --unconfined=ACTION[:ARGUMENT] FILE   the same without the filter
//
// Exit 0: the action worked. Exit 3: it was refused (EPERM or EACCES). Anything else, a signal
// included, is reported by the test as it is.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace readerprobe {

class Probe
{
public:
    Probe(int argc, char **argv, int *arg)
    {
        const QByteArrayView given = *arg < argc ? QByteArrayView(argv[*arg]) : QByteArrayView();
        for (const char *prefix : {"--probe=", "--unconfined="}) {
            if (given.startsWith(prefix)) {
                m_confined = QByteArrayView(prefix) == "--probe=";
                const QByteArray request = given.sliced(qstrlen(prefix)).toByteArray();
                const qsizetype colon = request.indexOf(':');
                m_action = colon < 0 ? request : request.left(colon);
                m_argument = colon < 0 ? QByteArray() : request.mid(colon + 1);
                ++*arg;
            }
        }
    }

    bool confined() const { return m_confined; }

    // Before the limits and the filter: what the action needs to exist beforehand.
    void prepare()
    {
        if (m_action == "ptrace") {
            const pid_t parent = ::getpid();
            m_target = ::fork();
            if (m_target == 0) {
                // Confined, the probe may not kill it: it goes when the probe does.
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent)
                    ::_exit(0);
                ::pause();
                ::_exit(0);
            }
        }
    }

    int run()
    {
        const int result = act();
        const int error = errno;
        if (m_target > 0) {
            ::kill(m_target, SIGKILL);
            ::waitpid(m_target, nullptr, 0);
        }
        if (result >= 0)
            return 0;
        if (error == EPERM || error == EACCES)
            return 3;
        std::fprintf(stderr, "probe %s: errno %d\n", m_action.constData(), error);
        return 4;
    }

private:
    int act()
    {
        if (m_action == "connect") {
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            if (s < 0)
                return -1;
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(quint16(m_argument.toUInt()));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return ::connect(s, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        }
        if (m_action == "create")
            return ::open(m_argument.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (m_action == "read")
            return ::open(m_argument.constData(), O_RDONLY);
        if (m_action == "fork") {
            const pid_t child = ::fork();
            if (child == 0)
                ::_exit(0);
            if (child > 0)
                ::waitpid(child, nullptr, 0);
            return child < 0 ? -1 : 0;
        }
        if (m_action == "exec") {
            char *const args[] = {const_cast<char *>("/bin/true"), nullptr};
            ::execv("/bin/true", args);
            return -1;
        }
        if (m_action == "ptrace") {
            const long attached = ::ptrace(PTRACE_ATTACH, m_target, nullptr, nullptr);
            return attached < 0 ? -1 : 0;
        }
        if (m_action == "signal-parent")
            return ::kill(::getppid(), 0);
        if (m_action == "raise-limit") {
            // Up to the hard limit: allowed to any process that is not shut in.
            struct rlimit cpu;
            if (::getrlimit(RLIMIT_CPU, &cpu) != 0)
                return -1;
            cpu.rlim_cur = cpu.rlim_max;
            return ::setrlimit(RLIMIT_CPU, &cpu);
        }
        if (m_action == "executable-memory") {
            void *p = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            return p == MAP_FAILED ? -1 : 0;
        }
        errno = EINVAL;
        return -1;
    }

    bool m_confined = true;
    QByteArray m_action;
    QByteArray m_argument;
    pid_t m_target = -1;
};

} // namespace readerprobe
