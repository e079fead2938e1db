// pipe-db: builds an Access file from CSV tables, exports one back to CSV, checks either.
#include "pipedb.h"

#include <QCoreApplication>

#include <clocale>

#ifdef _WIN32
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char *argv[])
{
    // The arguments stay the system's bytes: a path need not be UTF-8 (pipedb.h).
    QList<QByteArray> arguments;
#ifndef _WIN32
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
#endif
    // Files are read by a child process, whose answers come through an event loop.
    QCoreApplication app(argc, argv);
#ifdef _WIN32
    // Windows names are UTF-16, which argv's ANSI code page cannot hold; they travel as UTF-8.
    const QStringList wide = QCoreApplication::arguments();
    for (qsizetype i = 1; i < wide.size(); ++i)
        arguments << wide[i].toUtf8();
    // Text goes out as written, line ends included, exactly as on Linux.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
#endif
    std::setlocale(LC_NUMERIC, "C");
    return pipedb::run(arguments, stdout, stderr);
}
