#include "pipedb.h"
#include "accessfile.h"
#include "csv.h"
#include "jettext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>

#include <charconv>
#include <cmath>

namespace pipedb {
namespace {

// Inputs at least this large report their progress.
constexpr qsizetype largeFileBytes = 1 << 20;
constexpr int largeRowCount = 10000;

const QString csvSuffix = QStringLiteral(".csv");

QString tableNameOf(const QString &fileName)
{
    return fileName.left(fileName.size() - csvSuffix.size());
}

// A table name that cannot be a file name in the export folder.
QString fileNameProblem(const QString &table)
{
    if (table.contains(QLatin1Char('/')) || table.contains(QLatin1Char('\\')) || table == QLatin1String(".")
        || table == QLatin1String(".."))
        return QStringLiteral("the table name \"%1\" cannot be used as a file name").arg(table);
    return {};
}

} // namespace

QString Problem::text() const
{
    if (file.isEmpty())
        return message;
    if (line > 0)
        return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message);
    return QStringLiteral("%1: %2").arg(file, message);
}

bool isAlwaysText(const QString &column)
{
    return column == QStringLiteral("Ａ") || column == QStringLiteral("Ｂ");
}

bool parseNumber(const QString &text, double *value)
{
    // Digits, an optional point and exponent: what a spreadsheet writes. No "inf", "nan", hex,
    // thousands separators or blanks, which from_chars alone would partly accept.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (text.isEmpty() || text.size() > 400 || !decimal.match(text).hasMatch())
        return false;
    QByteArray bytes = text.toLatin1();
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    double d = 0;
    const auto res = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), d);
    if (res.ec != std::errc() || res.ptr != bytes.constData() + bytes.size() || !std::isfinite(d))
        return false;
    *value = d;
    return true;
}

bool tableFromCsv(const QString &fileName, const QByteArray &data, const jet::WriteOptions &options,
                  jet::Table *table, QList<int> *lines, Problem *problem)
{
    *table = jet::Table();
    lines->clear();
    problem->file = fileName;
    const QString name = QFileInfo(fileName).fileName();
    table->name = name.endsWith(csvSuffix, Qt::CaseInsensitive) ? tableNameOf(name) : name;
    if (const QString why = jet::nameProblem(table->name, options); !why.isEmpty()) {
        *problem = {fileName, 0, QStringLiteral("table name \"%1\": %2").arg(table->name, why)};
        return false;
    }

    QList<csv::Record> records;
    csv::ParseError parseError;
    if (!csv::parse(data, &records, &parseError)) {
        *problem = {fileName, parseError.line, parseError.message};
        return false;
    }
    if (records.isEmpty()) {
        *problem = {fileName, 0, QStringLiteral("the file is empty; the first line must name the columns")};
        return false;
    }
    const csv::Record &header = records.first();
    const qsizetype width = header.fields.size();
    // Blank lines at the end are editor leftovers, unless the table has a single column, where
    // a blank line is a row whose value is NULL.
    while (width > 1 && records.size() > 1 && records.last().fields.size() == 1 && records.last().fields[0].isNull())
        records.removeLast();

    QSet<QString> seen;
    for (qsizetype c = 0; c < width; ++c) {
        const QString &col = header.fields[c];
        if (col.isEmpty()) {
            *problem = {fileName, header.line, QStringLiteral("column %1 has no name").arg(c + 1)};
            return false;
        }
        if (const QString why = jet::nameProblem(col, options); !why.isEmpty()) {
            *problem = {fileName, header.line, QStringLiteral("column \"%1\": %2").arg(col, why)};
            return false;
        }
        if (seen.contains(col.toCaseFolded())) {
            *problem = {fileName, header.line, QStringLiteral("the column name \"%1\" appears twice (names ignore case)").arg(col)};
            return false;
        }
        seen.insert(col.toCaseFolded());
    }
    if (width > jet::maxColumns) {
        *problem = {fileName, header.line, QStringLiteral("%1 columns; a table holds at most %2").arg(width).arg(jet::maxColumns)};
        return false;
    }

    QList<bool> numeric(width, true);
    for (qsizetype c = 0; c < width; ++c)
        numeric[c] = !isAlwaysText(header.fields[c]);
    for (qsizetype r = 1; r < records.size(); ++r) {
        const csv::Record &rec = records[r];
        if (rec.fields.size() != width) {
            *problem = {fileName, rec.line, QStringLiteral("%1 fields; the header has %2").arg(rec.fields.size()).arg(width)};
            return false;
        }
        for (qsizetype c = 0; c < width; ++c) {
            double d;
            if (numeric[c] && !rec.fields[c].isNull() && !parseNumber(rec.fields[c], &d))
                numeric[c] = false;
        }
    }

    for (qsizetype c = 0; c < width; ++c)
        table->columns << jet::Column{header.fields[c], numeric[c] ? jet::ColumnType::Double : jet::ColumnType::Text, jet::maxTextLength};
    table->rows.reserve(records.size() - 1);
    for (qsizetype r = 1; r < records.size(); ++r) {
        const csv::Record &rec = records[r];
        QList<QVariant> row;
        row.reserve(width);
        for (qsizetype c = 0; c < width; ++c) {
            const QString &field = rec.fields[c];
            if (field.isNull()) {
                row << QVariant();
            } else if (numeric[c]) {
                double d = 0;
                parseNumber(field, &d);
                row << QVariant(d);
            } else {
                if (const QString why = jet::textProblem(field, jet::maxTextLength, options); !why.isEmpty()) {
                    *problem = {fileName, rec.line, QStringLiteral("column \"%1\": %2").arg(header.fields[c], why)};
                    return false;
                }
                row << QVariant(field);
            }
        }
        table->rows << row;
        *lines << rec.line;
    }
    return true;
}

bool build(const QString &dir, const QString &output, const jet::WriteOptions &options, Problem *problem,
           const Progress &progress)
{
    const QDir folder(dir);
    if (!folder.exists()) {
        *problem = {dir, 0, QStringLiteral("no such folder")};
        return false;
    }
    QStringList files;
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files | QDir::Readable))
        if (info.fileName().endsWith(csvSuffix, Qt::CaseInsensitive))
            files << info.fileName();
    // Code-point order, whatever the locale: the same folder always gives the same file.
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    if (files.isEmpty()) {
        *problem = {dir, 0, QStringLiteral("the folder holds no .csv files")};
        return false;
    }

    QList<jet::Table> tables;
    QList<QList<int>> lines;
    QStringList paths;
    QSet<QString> tableNames;
    qint64 rowCount = 0;
    for (const QString &file : std::as_const(files)) {
        const QString path = folder.filePath(file);
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            *problem = {path, 0, in.errorString()};
            return false;
        }
        const QByteArray data = in.readAll();
        jet::Table table;
        QList<int> tableLines;
        if (!tableFromCsv(path, data, options, &table, &tableLines, problem))
            return false;
        if (tableNames.contains(table.name.toCaseFolded())) {
            *problem = {path, 0, QStringLiteral("another file already gives the table \"%1\" (names ignore case)").arg(table.name)};
            return false;
        }
        tableNames.insert(table.name.toCaseFolded());
        rowCount += table.rows.size();
        if (progress && data.size() >= largeFileBytes)
            progress(QStringLiteral("read %1: %2 rows").arg(file).arg(table.rows.size()));
        tables << table;
        lines << tableLines;
        paths << path;
    }

    if (progress && rowCount >= largeRowCount)
        progress(QStringLiteral("writing %1: %2 tables, %3 rows").arg(output).arg(tables.size()).arg(rowCount));
    QString error;
    if (!jet::writeDatabase(output, tables, options, &error)) {
        // The writer names a bad row by table and row number: turn that into file and line.
        static const QRegularExpression where(QStringLiteral("^table \"(.*)\", row (\\d+)(?:, column \"(.*)\")?: (.*)$"));
        const auto m = where.match(error);
        if (m.hasMatch()) {
            const int t = int(std::find_if(tables.cbegin(), tables.cend(), [&](const jet::Table &x) { return x.name == m.captured(1); })
                              - tables.cbegin());
            const int row = m.captured(2).toInt();
            if (t < tables.size() && row >= 1 && row <= lines[t].size()) {
                const QString column = m.captured(3);
                *problem = {paths[t], lines[t][row - 1],
                            column.isEmpty() ? m.captured(4) : QStringLiteral("column \"%1\": %2").arg(column, m.captured(4))};
                return false;
            }
        }
        *problem = {output, 0, error};
        return false;
    }
    return true;
}

bool exportCsv(const QString &database, const QString &dir, Problem *problem, const Progress &progress)
{
    ReadError error = ReadError::None;
    const std::unique_ptr<AccessFile> file = AccessFile::open(database, &error);
    if (!file) {
        *problem = {database, 0, readErrorMessage(error, database, QString())};
        return false;
    }
    // Everything is read before anything is written, so a damaged table leaves the folder alone.
    const QStringList names = file->tableNames();
    QList<QByteArray> contents;
    for (const QString &name : names) {
        if (const QString why = fileNameProblem(name); !why.isEmpty()) {
            *problem = {database, 0, why};
            return false;
        }
        TableData data;
        const ReadError tableError = file->readTable(name, &data);
        if (tableError != ReadError::None) {
            *problem = {database, 0, readErrorMessage(tableError, database, name)};
            return false;
        }
        QByteArray out = csv::formatRecord(data.columns);
        for (const QStringList &row : std::as_const(data.rows))
            out += csv::formatRecord(row);
        if (progress && data.rows.size() >= largeRowCount)
            progress(QStringLiteral("read %1: %2 rows").arg(name).arg(data.rows.size()));
        contents << out;
    }

    if (!QDir().mkpath(dir)) {
        *problem = {dir, 0, QStringLiteral("the folder cannot be created")};
        return false;
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString path = QDir(dir).filePath(names[i] + csvSuffix);
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(contents[i]) != contents[i].size() || !out.commit()) {
            *problem = {path, 0, out.errorString()};
            return false;
        }
    }
    return true;
}

namespace {

const char usage[] =
    "Usage:\n"
    "  pipe-db build DIR -o FILE [--jet3]\n"
    "  pipe-db export FILE -o DIR\n"
    "\n"
    "build   Makes a new Access database FILE from the CSV files in DIR, one table per file:\n"
    "        the file name without \".csv\" is the table name, the first line names the\n"
    "        columns, UTF-8 text with RFC 4180 quoting. An empty field is NULL. A column\n"
    "        whose every non-empty field is a decimal number (12, -0.5, 1E-08) is stored as\n"
    "        Double, any other column as Text (at most 255 characters); the nominal-size\n"
    "        columns \"Ａ\" and \"Ｂ\" are always Text. FILE is replaced only when every table\n"
    "        was written.\n"
    "        --jet3  Access 97 format (text in code page 932) instead of Access 2000.\n"
    "export  Writes every table of the Access file FILE (Access 97 or 2000-2003) to\n"
    "        DIR/TABLE.csv in the same layout, so that it can be edited and built again.\n"
    "\n"
    "  -o PATH     the output file (build) or folder (export)\n"
    "  -h, --help  this text\n"
    "\n"
    "Exit status: 0 done, 1 bad input or a file error (nothing written), 2 bad command line.\n";

} // namespace

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    auto fail = [&](const QString &message) {
        err << "pipe-db: " << message << "\n" << "Try 'pipe-db --help'.\n";
        err.flush();
        return 2;
    };
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        out << usage;
        out.flush();
        return 0;
    }
    if (arguments.isEmpty())
        return fail(QStringLiteral("no command given"));

    const QString command = arguments.first();
    QStringList positional;
    QString output;
    bool jet3 = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            if (i + 1 >= arguments.size())
                return fail(QStringLiteral("%1 needs a path").arg(a));
            output = arguments[++i];
        } else if (a.startsWith(QLatin1String("--output="))) {
            output = a.mid(9);
        } else if (a == QLatin1String("--jet3") && command == QLatin1String("build")) {
            jet3 = true;
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            return fail(QStringLiteral("unknown option %1").arg(a));
        } else {
            positional << a;
        }
    }
    if (command != QLatin1String("build") && command != QLatin1String("export"))
        return fail(QStringLiteral("unknown command \"%1\"").arg(command));
    if (positional.size() != 1)
        return fail(QStringLiteral("%1 takes one %2").arg(command, command == QLatin1String("build") ? QStringLiteral("folder") : QStringLiteral("file")));
    if (output.isEmpty())
        return fail(QStringLiteral("-o is required"));

    const Progress progress = [&](const QString &line) {
        err << "pipe-db: " << line << "\n";
        err.flush();
    };
    Problem problem;
    bool ok;
    if (command == QLatin1String("build")) {
        jet::WriteOptions options;
        options.version = jet3 ? jet::Version::Jet3 : jet::Version::Jet4;
        options.codePage = 932;
        ok = build(positional.first(), output, options, &problem, progress);
    } else {
        ok = exportCsv(positional.first(), output, &problem, progress);
    }
    if (!ok) {
        err << "pipe-db: " << problem.text() << "\n";
        err.flush();
        return 1;
    }
    return 0;
}

} // namespace pipedb
