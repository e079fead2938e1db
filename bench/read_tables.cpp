// Reads the five tables of an Access file the way the window does (DatabaseReader and its reader
// process) and holds them, then prints what bench/reading.py compares:
//   read_ms     from start() to the last table in hand
//   cells       cells held, as a check that everything arrived
//   holder_kb   this process's peak resident memory
// Only QtCore: the window's widgets are not part of what is measured here.
#include "databasereader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: bench-read-tables FILE\n", stderr);
        return 2;
    }
    const QStringList tables{QStringLiteral("パイプ"), QStringLiteral("レジューサ"), QStringLiteral("エルボ"),
                             QStringLiteral("同径チー"), QStringLiteral("異径チー")};
    DatabaseReader reader;
    for (const QString &t : tables)
        reader.addTable(t);
    QElapsedTimer clock;
    QObject::connect(&reader, &DatabaseReader::finished, &app, &QCoreApplication::quit);
    clock.start();
    reader.start(QByteArray(argv[1]));
    app.exec();
    const qint64 ms = clock.elapsed();

    qint64 cells = 0;
    for (const QString &t : tables) {
        if (reader.error(t) != ReadError::None) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(t), qPrintable(readErrorMessage(reader.error(t), reader.path(), t)));
            return 1;
        }
        cells += qint64(reader.table(t).rowCount()) * reader.table(t).columnCount();
    }
    std::printf("read_ms=%lld cells=%lld holder_kb=%ld\n", static_cast<long long>(ms), static_cast<long long>(cells),
                peakResidentKb());
    return 0;
}
