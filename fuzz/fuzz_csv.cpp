// Fuzz target: bytes as one CSV file given to "pipe-db build". Parses it, infers the column
// types and checks what the table writer will be handed: rows as wide as the header, numbers
// finite, and records that survive being written back out by the exporter and read again.
#include "csv.h"
#include "jettext.h"
#include "pipedb.h"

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
        jet::Table table;
        QList<int> lines;
        pipedb::Problem problem;
        if (!pipedb::tableFromCsv(QStringLiteral("パイプ.csv"), bytes, options, &table, &lines, &problem)) {
            require(!problem.message.isEmpty() && !problem.text().isEmpty());
            continue;
        }
        require(parsed);
        require(lines.size() == table.rows.size());
        for (const QList<QVariant> &row : std::as_const(table.rows)) {
            require(row.size() == table.columns.size());
            for (qsizetype c = 0; c < row.size(); ++c) {
                const QVariant &v = row[c];
                if (v.isNull())
                    continue;
                if (table.columns[c].type == jet::ColumnType::Double)
                    require(v.typeId() == QMetaType::Double && std::isfinite(v.toDouble()));
                else
                    require(v.typeId() == QMetaType::QString
                            && jet::textProblem(v.toString(), jet::maxTextLength, options).isEmpty());
            }
        }
    }
    return 0;
}
