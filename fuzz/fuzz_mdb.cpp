// Fuzz target: bytes as pipe.mdb, read the way pipe-mdb-reader reads it for the window. Open the
// file, read the five tables, turn every value into its cell text, and hand the result through
// the same stream the window receives it by. Anything the window would reject as malformed
// (a row of the wrong width, an error code out of range) is a finding, not just a crash.
#include "accessfile.h"
#include "tabledata.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const QStringList &pipeTables()
{
    static const QStringList names{QStringLiteral("パイプ"), QStringLiteral("レジューサ"), QStringLiteral("エルボ"),
                                   QStringLiteral("同径チー"), QStringLiteral("異径チー")};
    return names;
}

void require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::setlocale(LC_ALL, "C"); // as the reader does
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // libmdb keeps the buffer and may write into its page cache around it: give it its own copy.
    std::vector<std::uint8_t> bytes(data, data + size);
    DatabaseResult result;
    std::unique_ptr<AccessFile> file = AccessFile::openBuffer(bytes.data(), bytes.size(), &result.fileError);
    require(bool(file) == (result.fileError == ReadError::None));
    if (file) {
        const QStringList names = file->tableNames();
        std::size_t touched = 0;
        for (const QString &n : names)
            touched += std::size_t(n.size());
        for (const QString &table : pipeTables()) {
            TableResult t;
            t.error = file->readTable(table, &t.data);
            require(t.error == ReadError::None || t.error == ReadError::TableMissing
                    || t.error == ReadError::TableDamaged);
            if (t.error != ReadError::None)
                require(t.data.rows.isEmpty());
            for (const QStringList &row : std::as_const(t.data.rows)) {
                require(row.size() == t.data.columns.size());
                for (const QString &cell : row)
                    touched += std::size_t(cell.toUtf8().size()); // every text must be well formed
            }
            result.tables.insert(table, t);
        }
        (void)touched;
    }

    // The stream to the window and back must carry exactly what was read.
    QByteArray wire;
    {
        QDataStream out(&wire, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << quint32(0x50495045) << result;
    }
    QDataStream in(wire);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    DatabaseResult back;
    in >> magic >> back;
    require(magic == 0x50495045 && in.status() == QDataStream::Ok && in.atEnd());
    require(back.fileError == result.fileError && back.tables.size() == result.tables.size());
    for (auto it = result.tables.cbegin(); it != result.tables.cend(); ++it) {
        const TableResult &b = back.tables[it.key()];
        require(b.error == it->error && b.data.columns == it->data.columns && b.data.rows == it->data.rows);
        require(!readErrorMessage(back.errorFor(it.key()), QStringLiteral("/x/pipe.mdb"), it.key()).isNull()
                || back.errorFor(it.key()) == ReadError::None);
    }
    return 0;
}
