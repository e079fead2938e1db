// pipe-mdb-reader: reads the named tables of one Access file and writes them to standard output
// for the window, which runs this as a child under a time and memory limit. A crash or a hang
// inside libmdb on a damaged file thus ends this process, never the window.
//
//   pipe-mdb-reader FILE TABLE...

#include "accessfile.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>

#include <clocale>
#include <cstdio>

int main(int argc, char **argv)
{
    // Stored numbers are formatted by us, but libmdb's own text must not follow a locale.
    std::setlocale(LC_ALL, "C");
    if (argc < 2) {
        std::fputs("usage: pipe-mdb-reader FILE TABLE...\n", stderr);
        return 2;
    }

    DatabaseResult result;
    const QString path = QFile::decodeName(argv[1]);
    std::unique_ptr<AccessFile> file = AccessFile::open(path, &result.fileError);
    if (file) {
        for (int i = 2; i < argc; ++i) {
            const QString table = QString::fromUtf8(argv[i]);
            TableResult t;
            t.error = file->readTable(table, &t.data);
            result.tables.insert(table, t);
        }
    }

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << quint32(0x50495045) << result; // "PIPE"
    }
    QFile stdoutFile;
    if (!stdoutFile.open(stdout, QIODevice::WriteOnly) || stdoutFile.write(bytes) != bytes.size())
        return 1;
    stdoutFile.flush();
    return 0;
}
