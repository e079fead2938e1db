// pipe-db: builds an Access file from CSV tables, exports one back to CSV, checks either.
#include "pipedb.h"

#include <QCoreApplication>

#include <clocale>

int main(int argc, char *argv[])
{
    // The arguments stay the system's bytes: a path need not be UTF-8 (pipedb.h).
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    // Files are read by a child process, whose answers come through an event loop.
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return pipedb::run(arguments, stdout, stderr);
}
