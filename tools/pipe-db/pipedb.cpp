#include "pipedb.h"
#include "accessfile.h"
#include "csv.h"
#include "diagnostics.h"
#include "files.h"
#include "jettext.h"
#include "mdboutput.h"
#include "nativepath.h"
#include "schema.h"

#include <QSet>
#include <QStringDecoder>

namespace pipedb {
namespace {

const QString csvSuffix = QStringLiteral(".csv");

// Past this many, the rest of a column's bad cells are counted rather than listed.
constexpr int listedPerColumn = 10;

QString shown(const QByteArray &path)
{
    return nativepath::display(path);
}

bool isEmptyRecord(const csv::Record &record)
{
    return std::all_of(record.fields.cbegin(), record.fields.cend(), [](const QString &f) { return f.isEmpty(); });
}

bool hasCsvSuffix(const QByteArray &name)
{
    return name.size() > 4 && name.right(4).toLower() == ".csv";
}

bool isTypeFile(const QByteArray &name)
{
    return name.toLower() == typeFileName;
}

// A file name as text, or false when it is not UTF-8 (a table name must not be guessed).
bool decodeName(const QByteArray &name, QString *text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *text = decoder(name);
    return !decoder.hasError();
}

QString readErrorText(ReadError error, const QString &table)
{
    switch (error) {
    case ReadError::FileNotFound:
        return QStringLiteral("ファイルが見つかりません");
    case ReadError::IsDirectory:
        return QStringLiteral("フォルダーです。データベース ファイルを指定してください");
    case ReadError::NotReadable:
        return QStringLiteral("読み取りのアクセス許可がありません");
    case ReadError::NotDatabase:
        return QStringLiteral("Access のデータベースとして読めません（Access のファイルではないか、壊れています）");
    case ReadError::TableMissing:
        return QStringLiteral("テーブル「%1」がありません").arg(table);
    case ReadError::TableDamaged:
        return QStringLiteral("テーブル「%1」は壊れていて読めません").arg(table);
    case ReadError::NewerFormat:
        return QStringLiteral("Access 2007 以降の形式で保存されていて読めません。Access 2000 または 2002-2003 の形式 (.mdb) で保存し直してください");
    case ReadError::UnknownVersion:
        return QStringLiteral("Access のデータベースですが、形式のバージョンが不明で読めません");
    default:
        return QStringLiteral("読み取れません");
    }
}

bool shownAsNumber(const QString &table, const QString &column)
{
    const schema::Table *known = schema::table(table);
    const schema::Column *expected = known ? known->column(column) : nullptr;
    return expected && expected->kind == schema::Kind::Number;
}

// Which type a column gets when types.csv says nothing about it; `numberLike` tells that a cell
// that is not a number is a slip to report rather than a reason to make the column text.
TypeSpec inferredType(const QString &table, const QString &column, const QList<QStringList> &rows, qsizetype c,
                      bool *numberLike)
{
    *numberLike = false;
    if (isNominalSize(column))
        return {jet::ColumnType::Text, jet::maxTextLength};
    qsizetype numbers = 0, others = 0;
    for (const QStringList &row : rows) {
        double d;
        if (!row[c].isEmpty())
            ++(parseNumber(row[c], &d) ? numbers : others);
    }
    if (shownAsNumber(table, column) || others == 0 || numbers > others) {
        *numberLike = others > 0;
        return {jet::ColumnType::Double};
    }
    return {jet::ColumnType::Text, jet::maxTextLength};
}

} // namespace

bool tableFromCsv(const QString &tableName, const QString &path, const QByteArray &data, const jet::WriteOptions &options,
                  const ColumnTypes &types, CsvTable *out, Diagnostics *d)
{
    *out = CsvTable();
    const int errorsBefore = d->errors();
    SourceTable &src = out->source;
    src.origin = SourceTable::Origin::Csv;
    src.file = path;
    src.name = tableName;
    out->table.name = tableName;
    if (const QString why = jet::nameProblem(tableName, options); !why.isEmpty()) {
        d->error(path, QStringLiteral("テーブル名「%1」: %2").arg(tableName, why));
        return false;
    }

    QList<csv::Record> records;
    csv::ParseError parseError;
    csv::Encoding encoding = csv::Encoding::Utf8;
    if (!csv::parse(data, &records, &parseError, &encoding)) {
        d->error(csvPlace(path, parseError.line), parseError.message);
        return false;
    }
    if (records.isEmpty()) {
        d->error(path, QStringLiteral("ファイルが空です。1 行目に列の名前を書いてください"));
        return false;
    }
    const csv::Record header = records.takeFirst();
    src.headerLine = header.line;
    const QString headerPlace = csvPlace(path, header.line);
    const qsizetype width = header.fields.size();
    if (width > jet::maxColumns) {
        d->error(headerPlace, QStringLiteral("列が %1 個あります（%2 個まで）").arg(width).arg(jet::maxColumns));
        return false;
    }
    QSet<QString> seen;
    for (qsizetype c = 0; c < width; ++c) {
        const QString &given = header.fields[c];
        const QString name = given.normalized(QString::NormalizationForm_C);
        if (name != given)
            d->note(headerPlace, QStringLiteral("列名「%1」は濁点などが分かれた形（NFD）だったので、まとめた形（NFC）にしました").arg(name));
        if (name.isEmpty())
            d->error(headerPlace, QStringLiteral("%1 番目の列に名前がありません").arg(c + 1));
        else if (const QString why = jet::nameProblem(name, options); !why.isEmpty())
            d->error(headerPlace, QStringLiteral("列名「%1」: %2").arg(name, why));
        else if (seen.contains(name.toCaseFolded()))
            d->error(headerPlace, QStringLiteral("列名「%1」が二つあります（大文字と小文字は区別されません）").arg(name));
        seen.insert(name.toCaseFolded());
        src.columns << name;
    }
    if (d->errors() > errorsBefore)
        return false;

    // Rows a spreadsheet leaves behind at the end (",,,," or blank lines) are not sizes.
    qsizetype kept = records.size();
    while (kept > 0 && isEmptyRecord(records[kept - 1]))
        --kept;
    if (kept < records.size())
        d->note(csvPlace(path, records[kept].line), QStringLiteral("末尾の空の行を %1 行読み飛ばしました").arg(records.size() - kept));
    records.resize(kept);

    for (const csv::Record &rec : std::as_const(records)) {
        if (rec.fields.size() != width) {
            d->error(csvPlace(path, rec.line), QStringLiteral("フィールドが %1 個あります（1 行目の列は %2 個）").arg(rec.fields.size()).arg(width));
            return false;
        }
        src.rows << rec.fields;
        src.lines << rec.line;
    }
    out->rowsRead = true;

    QList<TypeSpec> specs;
    QList<bool> numberLike;
    for (qsizetype c = 0; c < width; ++c) {
        bool looksNumeric = false;
        const auto stated = types.constFind(src.columns[c]);
        const TypeSpec spec = stated != types.cend() ? *stated : inferredType(tableName, src.columns[c], src.rows, c, &looksNumeric);
        specs << spec;
        numberLike << looksNumeric;
        if (spec.type == jet::ColumnType::Double || spec.type == jet::ColumnType::Single)
            src.numbersChecked.insert(int(c));
        out->table.columns << jet::Column{src.columns[c], spec.type, spec.textLength};
    }
    QList<int> bad(width, 0);
    out->table.rows.reserve(src.rows.size());
    for (qsizetype r = 0; r < src.rows.size(); ++r) {
        QList<QVariant> row;
        row.reserve(width);
        for (qsizetype c = 0; c < width; ++c) {
            QVariant value;
            QString why;
            if (!convertCell(src.rows[r][c], specs[c], options, &value, &why) && ++bad[c] <= listedPerColumn) {
                // A column the pages do not read as a number may well be text: say how to keep it so.
                if (numberLike[c] && !shownAsNumber(tableName, src.columns[c]))
                    why += QStringLiteral("。文字の列にするなら types.csv でこの列を Text にしてください");
                d->error(csvPlace(path, src.lines[r]), QStringLiteral("列「%1」: %2").arg(src.columns[c], why));
            }
            row << value;
        }
        out->table.rows << row;
    }
    for (qsizetype c = 0; c < width; ++c)
        if (bad[c] > listedPerColumn)
            d->error(headerPlace, QStringLiteral("列「%1」には、ほかにも読めない値が %2 個あります").arg(src.columns[c]).arg(bad[c] - listedPerColumn));
    if (d->errors() > errorsBefore)
        return false;
    d->progress(path, QStringLiteral("%1 行を読みました（%2）").arg(src.rows.size()).arg(csv::encodingName(encoding)));
    return true;
}

namespace {

enum class FolderUse { Build, Check };

// Reads the CSV files of a folder that build or check would use. False when the folder cannot
// be read; errors in single files are reported and counted in `d`.
bool readFolder(const QByteArray &dir, const jet::WriteOptions &options, bool all, FolderUse use, QList<CsvTable> *tables,
                Diagnostics *d)
{
    const QString dirShown = shown(dir);
    if (!files::isDirectory(dir)) {
        d->error(dirShown, files::exists(dir) ? QStringLiteral("フォルダーではありません") : QStringLiteral("フォルダーが見つかりません"));
        return false;
    }
    QList<QByteArray> names;
    QString listError;
    if (!files::list(dir, &names, &listError)) {
        d->error(dirShown, QStringLiteral("フォルダーを読めません（%1）").arg(listError));
        return false;
    }

    TypeFile types;
    struct Wanted {
        QByteArray path;
        QString table;
    };
    QList<Wanted> wanted;
    QStringList found;          // every CSV file name as text, for near misses
    QHash<QString, QString> byFolded; // table names as Jet compares them -> the file that gave it
    for (const QByteArray &name : std::as_const(names)) {
        const QByteArray path = files::join(dir, name);
        if (!hasCsvSuffix(name) || files::isDirectory(path))
            continue;
        if (isTypeFile(name)) {
            QByteArray data;
            QString error;
            if (!files::read(path, &data, &error))
                d->error(shown(path), QStringLiteral("読めません（%1）").arg(error));
            else
                readTypeFile(shown(path), data, &types, d);
            continue;
        }
        QString text;
        if (!decodeName(name, &text)) {
            // Unzipping a Windows archive leaves code page 932 names; say what the name would be
            // there, but do not take the table from a guess.
            QString cp932;
            const bool readable = jet::decodeCodePage(name, 932, &cp932) < 0;
            cp932 = cp932.normalized(QString::NormalizationForm_C);
            const QString hint = readable ? QStringLiteral("コードページ 932 として読むと「%1」です。").arg(cp932) : QString();
            if (all)
                d->error(shown(path), QStringLiteral("ファイル名が UTF-8 ではないので、テーブル名として読めません。") + hint
                                          + QStringLiteral("UTF-8 の名前に付け直してください"));
            else if (readable && schema::table(cp932.left(cp932.size() - csvSuffix.size())))
                d->warning(shown(path), QStringLiteral("ファイル名が UTF-8 ではないので読み飛ばします。") + hint
                                            + QStringLiteral("UTF-8 の名前に付け直してください"));
            else if (use == FolderUse::Build)
                d->note(shown(path), QStringLiteral("ファイル名が UTF-8 でなく、5 つのテーブルのどれでもないので読み飛ばします"));
            continue;
        }
        const QString composed = text.normalized(QString::NormalizationForm_C);
        const QString table = composed.left(composed.size() - csvSuffix.size());
        found << table + csvSuffix;
        if (!all && !schema::table(table)) {
            if (use == FolderUse::Build)
                d->note(shown(path), QStringLiteral("5 つのテーブルのどれでもないので読み飛ばします（すべて読むには --all）"));
            continue;
        }
        if (composed != text)
            d->note(shown(path), QStringLiteral("ファイル名は濁点などが分かれた形（NFD）なので、まとめた形（NFC）のテーブル「%1」として読みます").arg(table));
        if (const QString other = byFolded.value(table.toCaseFolded()); !other.isEmpty()) {
            d->error(shown(path), QStringLiteral("テーブル名が「%1」と同じになります（大文字と小文字、NFD と NFC は区別されません）").arg(other));
            continue;
        }
        byFolded.insert(table.toCaseFolded(), shown(path));
        wanted << Wanted{path, table};
    }

    for (const Wanted &w : std::as_const(wanted)) {
        QByteArray data;
        QString error;
        if (!files::read(w.path, &data, &error)) {
            d->error(shown(w.path), QStringLiteral("読めません（%1）").arg(error));
            continue;
        }
        CsvTable table;
        const ColumnTypes stated = types.tables.value(w.table);
        // A table with bad cells is still checked, so that one run names every slip.
        if (!tableFromCsv(w.table, shown(w.path), data, options, stated, &table, d) && !table.rowsRead)
            continue;
        const QString typePath = shown(files::join(dir, typeFileName));
        for (auto it = stated.cbegin(); it != stated.cend(); ++it)
            if (!table.source.columns.contains(it.key()))
                d->warning(csvPlace(typePath, types.lines[w.table][it.key()]),
                           QStringLiteral("テーブル「%1」に列「%2」はありません").arg(w.table, it.key()));
        *tables << table;
    }

    // A folder built with --all that holds none of the five tables is some other database.
    const bool handbookData = std::any_of(tables->cbegin(), tables->cend(), [](const CsvTable &t) { return schema::table(t.source.name); });
    if (!all || handbookData)
        checkTableNames(found, dirShown, csvSuffix, d);
    for (const CsvTable &t : std::as_const(*tables))
        if (const schema::Table *expected = schema::table(t.source.name))
            checkTable(t.source, *expected, d);
    return true;
}

QString formatName(jet::Version version)
{
    return version == jet::Version::Jet3 ? QStringLiteral("Access 97") : QStringLiteral("Access 2000");
}

struct DatabaseTables {
    QStringList names;
    QList<QString> read; // names of the tables read below
    QList<TableData> data;
    QList<QList<AccessFile::ColumnInfo>> columns;
    bool jet4 = true;
};

// Reads a database in this process with libmdb's own output held back. `wanted` picks the
// tables to read (all when empty). False, with the error reported, when the file or a table
// cannot be read.
bool readDatabase(const QByteArray &path, const QStringList &wanted, bool withColumns, DatabaseTables *out, Diagnostics *d)
{
    ReadError fileError = ReadError::None;
    QString failedTable;
    ReadError tableError = ReadError::None;
    LibmdbOutput capture;
    {
        const std::unique_ptr<AccessFile> file = AccessFile::open(path, &fileError);
        if (file) {
            out->jet4 = file->jetVersion() == 4;
            out->names = file->tableNames();
            for (const QString &name : std::as_const(out->names)) {
                if (!wanted.isEmpty() && !wanted.contains(name))
                    continue;
                TableData data;
                QList<AccessFile::ColumnInfo> columns;
                tableError = file->readTable(name, &data);
                if (tableError == ReadError::None && withColumns)
                    tableError = file->readColumns(name, &columns);
                if (tableError != ReadError::None) {
                    failedTable = name;
                    break;
                }
                out->read << name;
                out->data << data;
                out->columns << columns;
            }
        }
    }
    const QString trouble = LibmdbOutput::trouble(capture.finish());
    const QString detail = trouble.isEmpty() ? QString() : QStringLiteral("。") + trouble;
    if (fileError != ReadError::None) {
        d->error(shown(path), readErrorText(fileError, QString()) + detail);
        return false;
    }
    if (tableError != ReadError::None) {
        d->error(shown(path), readErrorText(tableError, failedTable) + detail);
        return false;
    }
    if (!trouble.isEmpty())
        d->warning(shown(path), trouble + QStringLiteral("。読み取れた値だけを使います。値を確かめてください"));
    return true;
}

// Why a table name cannot be the name of its file in the export folder, or empty.
QString fileNameProblem(const QString &table)
{
    if (table.contains(QLatin1Char('/')) || table == QLatin1String(".") || table == QLatin1String(".."))
        return QStringLiteral("テーブル名「%1」はファイル名にできません").arg(table);
    if (table.compare(QLatin1String("types"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("テーブル名「%1」は列の型の一覧 types.csv と同じファイル名になるので書き出せません").arg(table);
    return {};
}

} // namespace

bool build(const QByteArray &dir, const QByteArray &output, const BuildOptions &options, Diagnostics *d)
{
    const int errorsBefore = d->errors();
    QList<CsvTable> tables;
    if (!readFolder(dir, options.write, options.all, FolderUse::Build, &tables, d) || d->errors() > errorsBefore)
        return false;
    if (tables.isEmpty()) {
        d->error(shown(dir), options.all ? QStringLiteral("CSV ファイルが一つもありません")
                                         : QStringLiteral("5 つのテーブルの CSV ファイルが一つもありません（ほかの CSV ファイルも読むには --all）"));
        return false;
    }

    QList<jet::Table> jetTables;
    qsizetype rowCount = 0;
    for (const CsvTable &t : std::as_const(tables)) {
        jetTables << t.table;
        rowCount += t.table.rows.size();
    }
    QByteArray bytes;
    jet::WriteError writeError;
    if (!jet::buildDatabase(jetTables, options.write, &bytes, &writeError)) {
        // Name the file and line of the cell at fault, as for every other input error.
        for (const CsvTable &t : std::as_const(tables)) {
            if (t.table.name != writeError.table)
                continue;
            const int line = writeError.row > 0 ? t.source.lines.value(writeError.row - 1) : 0;
            const QString column = writeError.column.isEmpty() ? QString() : QStringLiteral("列「%1」: ").arg(writeError.column);
            d->error(csvPlace(t.source.file, line), column + writeError.message);
            return false;
        }
        d->error(shown(output), writeError.text());
        return false;
    }
    QByteArray failed;
    QString error;
    if (!files::writeAll({{output, bytes}}, &failed, &error)) {
        d->error(shown(failed), QStringLiteral("書き込めません（%1）").arg(error));
        return false;
    }
    d->progress(shown(output), QStringLiteral("テーブル %1 個、%2 行を %3 の形式で書きました")
                                   .arg(tables.size()).arg(rowCount).arg(formatName(options.write.version)));
    return true;
}

bool exportCsv(const QByteArray &database, const QByteArray &dir, const ExportOptions &options, Diagnostics *d)
{
    DatabaseTables db;
    if (!readDatabase(database, {}, true, &db, d))
        return false;
    const QString dbShown = shown(database);
    if (db.read.isEmpty()) {
        d->error(dbShown, QStringLiteral("ユーザーのテーブルが一つもないので、書き出すものがありません"));
        return false;
    }
    for (const QString &name : std::as_const(db.read)) {
        if (const QString why = fileNameProblem(name); !why.isEmpty()) {
            d->error(dbShown, why);
            return false;
        }
    }

    const QString dirShown = shown(dir);
    if (files::exists(dir)) {
        QList<QByteArray> names;
        QString error;
        if (!files::isDirectory(dir)) {
            d->error(dirShown, QStringLiteral("フォルダーではありません"));
            return false;
        }
        if (!files::list(dir, &names, &error)) {
            d->error(dirShown, QStringLiteral("フォルダーを読めません（%1）").arg(error));
            return false;
        }
        QList<QByteArray> csvs;
        for (const QByteArray &n : std::as_const(names))
            if (hasCsvSuffix(n))
                csvs << n;
        if (!csvs.isEmpty() && !options.force) {
            const QString first = nativepath::display(csvs.first());
            d->error(dirShown, (csvs.size() == 1 ? QStringLiteral("すでに CSV ファイル「%1」があります").arg(first)
                                                 : QStringLiteral("すでに CSV ファイルが %1 個あります（「%2」など）").arg(csvs.size()).arg(first))
                                   + QStringLiteral("。編集した内容を上書きしないよう、書き出しをやめました。上書きしてよければ --force を付けてください"));
            return false;
        }
    } else {
        QString error;
        if (!files::makePath(dir, &error)) {
            d->error(dirShown, QStringLiteral("フォルダーを作れません（%1）").arg(error));
            return false;
        }
    }

    const QByteArray bom = options.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    QList<files::Output> outputs;
    QByteArray typeFile = bom + typeFileHeader();
    for (qsizetype i = 0; i < db.read.size(); ++i) {
        const TableData &data = db.data[i];
        QByteArray content = bom + csv::formatRecord(data.columns);
        for (const QStringList &row : data.rows)
            content += csv::formatRecord(row);
        outputs << files::Output{files::join(dir, (db.read[i] + csvSuffix).toUtf8()), content};
        for (const AccessFile::ColumnInfo &col : std::as_const(db.columns[i])) {
            QString note;
            const TypeSpec spec = typeOfJetColumn(col.type, col.size, db.jet4, &note);
            if (!note.isEmpty())
                d->warning(QStringLiteral("%1: %2.%3").arg(dbShown, db.read[i], col.name), note);
            typeFile += csv::formatRecord({db.read[i], col.name, typeName(spec)});
        }
    }
    outputs << files::Output{files::join(dir, typeFileName), typeFile};
    QByteArray failed;
    QString error;
    if (!files::writeAll(outputs, &failed, &error)) {
        d->error(shown(failed), QStringLiteral("書き込めません（%1）").arg(error));
        return false;
    }
    for (qsizetype i = 0; i < db.read.size(); ++i)
        d->progress(shown(outputs[i].path), QStringLiteral("%1 行を書き出しました").arg(db.data[i].rows.size()));
    d->progress(shown(outputs.last().path), QStringLiteral("列の型を書き出しました"));
    return true;
}

bool check(const QByteArray &path, const jet::WriteOptions &options, Diagnostics *d)
{
    if (files::isDirectory(path)) {
        QList<CsvTable> tables;
        return readFolder(path, options, false, FolderUse::Check, &tables, d);
    }
    DatabaseTables db;
    if (!readDatabase(path, schema::tableNames(), false, &db, d))
        return false;
    checkTableNames(db.names, shown(path), QString(), d);
    for (qsizetype i = 0; i < db.read.size(); ++i) {
        SourceTable source;
        source.origin = SourceTable::Origin::Database;
        source.file = shown(path);
        source.name = db.read[i];
        source.columns = db.data[i].columns;
        source.rows = db.data[i].rows;
        checkTable(source, *schema::table(source.name), d);
    }
    return true;
}

} // namespace pipedb
