// What running pipe-mdb-reader as a guarded child takes on the system at hand: its limits, how
// much memory it holds, how it ended, and ending it with anything it started.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace readerchild {

// The reader's file name beside the program.
QString programName();

// What the file may cost, from the window's own look at it: the bytes it takes on disk, so that
// a sparse file buys neither time nor memory, and never more than a Jet file can hold. Never
// opens the path: the window must never open a FIFO or a device that sits at it.
qint64 budgetSize(const QByteArray &path);

// Limits that hold should the window not be there to watch: the whole run's CPU time, and memory
// well above what the window allows, so that they stop only a runaway. Before start().
void setLimits(QProcess *child, qint64 cpuSeconds, qint64 memoryBytes);
// Right after start(), before the child runs a line of its own.
void started(QProcess *child);

// The memory the child holds now; 0 when it cannot be told.
qint64 residentBytes(QProcess *child);

enum class End {
    Exited,   // of itself, with its exit code
    OverTime, // its CPU limit
    Stopped,  // ended from outside (a user, the session ending, the system out of memory)
    Crashed,
};
End howEnded(QProcess *child, int exitCode, QProcess::ExitStatus status);

// Ends the child and anything it started; reaping is left to QProcess.
void killAll(QProcess *child);

} // namespace readerchild
