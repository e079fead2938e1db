// SIGTERM, SIGHUP and SIGINT as a request to end, delivered in the event loop: what a desktop
// sends at logout, a terminal at its closing or Ctrl+C, must end the program as its frame's
// close box does, not kill it.
#pragma once

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    // Catches the three signals for as long as the object lives; one object at a time.
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signal);

private:
    void readPending();

    int m_fds[2] = {-1, -1}; // the handler writes to [0], the event loop reads [1]
    QSocketNotifier *m_notifier = nullptr;
};
