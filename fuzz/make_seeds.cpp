// Writes the seed corpora for the fuzz targets: Access files made by the project's Jet writer
// (Jet 3 and Jet 4, the five tables, NULLs, Japanese text, both ways of storing text) and CSV
// files that exercise quoting, line ends and type inference.
//   make_seeds OUTDIR      -> OUTDIR/mdb/*.mdb, OUTDIR/csv/*.csv
// Small files on purpose: the fuzzer mutates faster and reaches the table pages sooner.
#include "jetwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// Table order matters: index t here picks the case in numberColumns, and main takes index 3 for
// its one-table seeds.
const char *const tableNames[] = {"パイプ", "レジューサ", "エルボ", "同径チー", "異径チー"};

// The Double columns that follow the two text columns of table t; any index past 3, so table 4,
// takes the default branch.
QStringList numberColumns(int table)
{
    switch (table) {
    case 0:
        return {QStringLiteral("Ｄ"), QStringLiteral("SGP_Da"), QStringLiteral("SGP_t"), QStringLiteral("SGP_w"),
                QStringLiteral("SUS304TPS05_Da"), QStringLiteral("STPG38S10_t"), QStringLiteral("STS38S160_w")};
    case 1:
        return {QStringLiteral("Ｄ１"), QStringLiteral("Ｄ２"), QStringLiteral("Ｈ")};
    case 2:
        return {QStringLiteral("Ｄ"), QStringLiteral("Ｈ"), QStringLiteral("ＦＬ"), QStringLiteral("ＦＳ"),
                QStringLiteral("Ｋ"), QStringLiteral("Ｐ"), QStringLiteral("Ｕ")};
    case 3:
        return {QStringLiteral("Ｃ"), QStringLiteral("Ｄ"), QStringLiteral("Ｍ")};
    default:
        return {QStringLiteral("Ｃ"), QStringLiteral("Ｄ１"), QStringLiteral("Ｄ２"), QStringLiteral("Ｍ")};
    }
}

// The five tables with `rows` rows; every third number is NULL, texts mix Japanese, the
// characters where code page 932 and Shift-JIS part, markup and a long value.
QList<jet::Table> pipeTables(int rows, bool longColumn)
{
    // Ａ cycles through all six texts with an offset of t, so each table starts on a different one;
    // Ｂ uses only the first three.
    const QStringList texts{QStringLiteral("15"), QStringLiteral("1/2"), QStringLiteral("１インチ（呼び径）"),
                            QStringLiteral("C:\\～①－∥￢"), QStringLiteral("<b>x</b>"), QString()};
    QList<jet::Table> tables;
    for (int t = 0; t < 5; ++t) {
        jet::Table table;
        table.name = QString::fromUtf8(tableNames[t]);
        table.columns << jet::Column{QStringLiteral("Ａ"), jet::ColumnType::Text, 50}
                      << jet::Column{QStringLiteral("Ｂ"), jet::ColumnType::Text, 50};
        const QStringList numbers = numberColumns(t);
        for (const QString &c : numbers)
            table.columns << jet::Column{c, jet::ColumnType::Double, 0};
        if (longColumn)
            table.columns << jet::Column{QStringLiteral("備考"), jet::ColumnType::Text, 255}
                          << jet::Column{QStringLiteral("n"), jet::ColumnType::Long, 0};
        for (int r = 0; r < rows; ++r) {
            // For r=3, t=1, Ａ gets texts[4], "<b>x</b>", and Ｂ is NULL because 3 % 4 == 3.
            QList<QVariant> row{texts[(r + t) % texts.size()], r % 4 == 3 ? QVariant() : QVariant(texts[r % 3])};
            for (int c = 0; c < numbers.size(); ++c)
                row << ((r + c) % 3 == 2 ? QVariant() : QVariant(double(r * 10 + c) + 0.3 * t - 1e-3 * c));
            if (longColumn)
                row << QVariant(QString(r % 2 ? 255 : 3, QChar(r % 2 ? u'x' : u'管'))) << QVariant(r % 2 ? -2147483647 - 1 : r);
            table.rows << row;
        }
        tables << table;
    }
    return tables;
}

// Prints the writer's error and returns false; main ANDs the results, so one failure still lets
// the other seeds be written but makes the exit status 1.
bool writeMdb(const QString &path, const QList<jet::Table> &tables, jet::Version version, int codePage, bool compress)
{
    jet::WriteOptions options;
    options.version = version;
    options.codePage = codePage;
    options.compressText = compress;
    QString error;
    if (!jet::writeDatabase(path, tables, options, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(error));
        return false;
    }
    return true;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // False when the file cannot be opened or fewer bytes than given were written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: make_seeds OUTDIR\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath is relative to out and creates out itself when missing.
    out.mkpath(QStringLiteral("mdb"));
    out.mkpath(QStringLiteral("csv"));
    bool ok = true;

    // Jet 4 and Jet 3, compressed and uncompressed text, with and without the 255-character and
    // Long columns.
    ok &= writeMdb(out.filePath(QStringLiteral("mdb/jet4-five-tables.mdb")), pipeTables(3, false), jet::Version::Jet4, 932, true);
    ok &= writeMdb(out.filePath(QStringLiteral("mdb/jet4-uncompressed.mdb")), pipeTables(2, true), jet::Version::Jet4, 932, false);
    ok &= writeMdb(out.filePath(QStringLiteral("mdb/jet3-cp932.mdb")), pipeTables(3, false), jet::Version::Jet3, 932, true);
    ok &= writeMdb(out.filePath(QStringLiteral("mdb/jet3-cp932-long.mdb")), pipeTables(2, true), jet::Version::Jet3, 932, true);
    {
        // A single row of table 3 alone, once per version.
        QList<jet::Table> one{pipeTables(1, false)[3]};
        ok &= writeMdb(out.filePath(QStringLiteral("mdb/jet3-one-table.mdb")), one, jet::Version::Jet3, 932, true);
        ok &= writeMdb(out.filePath(QStringLiteral("mdb/jet4-one-table.mdb")), one, jet::Version::Jet4, 932, true);
        // One Text column of 20 with the rows "abc" and NULL; the name is then replaced by an
        // ASCII one so code page 1252 can hold it.
        jet::Table ascii{QStringLiteral("エルボ"), {{QStringLiteral("A"), jet::ColumnType::Text, 20}}, {{QStringLiteral("abc")}, {QVariant()}}};
        ascii.name = QStringLiteral("Elbow");
        ok &= writeMdb(out.filePath(QStringLiteral("mdb/jet3-cp1252.mdb")), {ascii}, jet::Version::Jet3, 1252, true);
    }
    {
        // Every table with its columns but zero rows.
        QList<jet::Table> empty = pipeTables(0, false);
        ok &= writeMdb(out.filePath(QStringLiteral("mdb/jet4-empty-tables.mdb")), empty, jet::Version::Jet4, 932, true);
    }
    // Many rows spill a table over several data pages.
    ok &= writeMdb(out.filePath(QStringLiteral("mdb/jet4-many-rows.mdb")), pipeTables(80, false), jet::Version::Jet4, 932, true);

    // Each text is written as its bytes, UTF-8 from the source. The second starts with a UTF-8
    // byte order mark and has a quoted field holding a comma, doubled quotes and a CRLF; two seeds
    // end without a final newline.
    const struct { const char *name; const char *text; } csvSeeds[] = {
        {"plain.csv", "Ａ,Ｂ,Ｄ,SGP_t\n15,1/2,21.7,2.8\n20,3/4,27.2,2.8\n"},
        {"crlf-quotes.csv", "\xEF\xBB\xBFＡ,Ｂ,note\r\n\"15\",\"1/2\",\"a, \"\"quoted\"\"\r\nline\"\r\n20,,\r\n"},
        {"nulls-and-numbers.csv", "Ｃ,Ｄ,Ｍ\n.5,-0.5,1E-08\n,,\n+3,4.,1e+300\n"},
        {"text-numbers.csv", "Ａ,Ｂ,x\n15,1/2,1\n20x15,3/4x1/2,NaN\n"},
        {"one-column.csv", "Ｈ\n1\n\n2"},
        {"japanese.csv", "名前,値\n１インチ（呼び径）,C:\\～①－∥￢\n<b>x</b>,255\n"},
        {"trailing-comma.csv", "a,b\n1,"},
    };
    for (const auto &s : csvSeeds)
        ok &= writeFile(out.filePath(QStringLiteral("csv/") + QLatin1String(s.name)), QByteArray(s.text));
    return ok ? 0 : 1;
}
