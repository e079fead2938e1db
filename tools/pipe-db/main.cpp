// pipe-db: builds an Access file from CSV tables, exports one back to CSV, checks either.
#include "pipedb.h"

int main(int argc, char *argv[])
{
    // The arguments stay the system's bytes: a path need not be UTF-8 (pipedb.h).
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return pipedb::run(arguments, stdout, stderr);
}
