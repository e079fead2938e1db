// Fuzz target: bytes as one CSV file given to "pipe-db build". Decodes and parses it, infers the
// column types, checks it as the pipe table and checks what the table writer will be handed:
// rows as wide as the header, numbers finite, and records that survive being written back out by
// the exporter and read again.
#include "csv.h"
#include "diagnostics.h"
#include "jettext.h"
#include "pipedb.h"
#include "schema.h"

#include <cmath>
#include <cstdint>

namespace {

void require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    QList<csv::Record> records;
    csv::ParseError error;
    const bool parsed = csv::parse(bytes, &records, &error);
    require(parsed || error.line >= 1);
    if (parsed) {
        // What export writes, build must read back field for field (a leading byte order mark
        // is the one thing a reader drops by design).
        QByteArray again;
        for (const csv::Record &r : std::as_const(records))
            again += csv::formatRecord(r.fields);
        QList<csv::Record> reread;
        csv::ParseError rereadError;
        if (!(records.size() && records[0].fields.size() && records[0].fields[0].startsWith(QChar(0xFEFF)))) {
            require(csv::parse(again, &reread, &rereadError));
            require(reread.size() == records.size());
            for (qsizetype i = 0; i < records.size(); ++i)
                require(reread[i].fields == records[i].fields);
        }
    }

    for (const jet::Version version : {jet::Version::Jet4, jet::Version::Jet3}) {
        jet::WriteOptions options;
        options.version = version;
        pipedb::CsvTable table;
        pipedb::Diagnostics d;
        const bool built = pipedb::tableFromCsv(QStringLiteral("パイプ"), QStringLiteral("パイプ.csv"), bytes, options, {}, &table, &d);
        require(built == (d.errors() == 0));
        if (table.rowsRead) {
            require(parsed);
            require(table.source.lines.size() == table.source.rows.size());
            pipedb::checkTable(table.source, *schema::table(QStringLiteral("パイプ")), &d);
        }
        if (!built)
            continue;
        require(table.table.rows.size() == table.source.rows.size());
        for (const QList<QVariant> &row : std::as_const(table.table.rows)) {
            require(row.size() == table.table.columns.size());
            for (qsizetype c = 0; c < row.size(); ++c) {
                const QVariant &v = row[c];
                if (v.isNull())
                    continue;
                if (table.table.columns[c].type == jet::ColumnType::Double)
                    require(v.typeId() == QMetaType::Double && std::isfinite(v.toDouble()));
                else
                    require(v.typeId() == QMetaType::QString
                            && jet::textProblem(v.toString(), jet::maxTextLength, options).isEmpty());
            }
        }
    }
    return 0;
}
