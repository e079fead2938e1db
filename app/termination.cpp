/*
 * Turns SIGTERM, SIGHUP and SIGINT into the received signal in the event loop. The handler writes
 * the signal number as one byte into one end of a socket pair, and a QSocketNotifier on the other
 * end reads it. The handler reaches the pair only through writeEnd, which the constructor sets and
 * the destructor clears first.
 */
#include "termination.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int caught[] = {SIGTERM, SIGHUP, SIGINT};

// -1 means no object is watching, and the handler then writes nothing.
volatile sig_atomic_t writeEnd = -1;

// Only write() is safe here; the event loop does the rest.
void onSignal(int signal)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (writeEnd >= 0)
        (void)!::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    // On failure both descriptors stay -1, no handler is installed, and the destructor returns at
    // once.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds) != 0) {
        qWarning("pipe-handbook: cannot watch for termination signals");
        return;
    }
    // A full buffer must not block the handler; a request already waiting is enough.
    ::fcntl(m_fds[0], F_SETFL, ::fcntl(m_fds[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(m_fds[1], F_SETFL, ::fcntl(m_fds[1], F_GETFL) | O_NONBLOCK);
    writeEnd = m_fds[0];
    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by these signals are restarted instead of failing.
    action.sa_flags = SA_RESTART;
    for (int signal : caught)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (m_fds[0] < 0)
        return;
    for (int signal : caught)
        ::signal(signal, SIG_DFL);
    // Cleared before the descriptors are closed, so a late signal cannot write to a closed or
    // reused descriptor.
    writeEnd = -1;
    delete m_notifier;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

void TerminationSignals::readPending()
{
    unsigned char bytes[16];
    // Up to 16 waiting signals are read per wakeup. The socket is non-blocking, so with nothing
    // waiting the read gives -1 and nothing is emitted.
    const ssize_t n = ::read(m_fds[1], bytes, sizeof bytes);
    for (ssize_t i = 0; i < n; ++i)
        emit received(bytes[i]);
}
