// pipe-db: builds an Access file from CSV tables and exports one back to CSV.
#include "pipedb.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return pipedb::run(app.arguments().mid(1), out, err);
}
