#include "pipedb.h"
#include "accessfile.h"
#include "databasereader.h"
#include "csv.h"
#include "diagnostics.h"
#include "files.h"
#include "jettext.h"
#include "jettypes.h"
#include "nativepath.h"
#include "schema.h"

#include <QEventLoop>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <functional>
#include <memory>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace pipedb {
namespace {

const QString csvSuffix = QStringLiteral(".csv");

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

// How much of a table export takes from the reader at once: some 30 MB in each process.
constexpr qint64 cellsPerPart = 4'000'000;

// Access keeps its own tables under these names; build refuses them.
bool isSystemName(const QString &table)
{
    return table.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive);
}

// A number's shortest text without E notation ("1.5E+20" -> "150000000000000000000"): the same
// digits, so the same value, and a spreadsheet keeps them as they stand.
QString plainDecimal(const QString &text)
{
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    if (e < 0)
        return text;
    bool ok = false;
    const int exponent = text.mid(e + 1).toInt(&ok);
    if (!ok)
        return text;
    QString mantissa = text.left(e);
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    if (negative)
        mantissa.remove(0, 1);
    qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = mantissa.size();
    QString digits = mantissa;
    digits.remove(QLatin1Char('.'));
    qsizetype at = point + exponent; // where the point falls in `digits`
    if (at <= 0) {
        digits.prepend(QString(-at, QLatin1Char('0')));
        at = 0;
    } else if (at > digits.size()) {
        digits.append(QString(at - digits.size(), QLatin1Char('0')));
    }
    QString whole = digits.left(at);
    QString fraction = digits.mid(at);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    const QString plain = fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
    return negative ? QLatin1Char('-') + plain : plain;
}

bool shownAsNumber(const QString &table, const QString &column)
{
    const schema::Table *known = schema::table(table);
    const schema::Column *expected = known ? known->column(column) : nullptr;
    return expected && expected->kind == schema::Kind::Number;
}

// Which type a column gets when types.csv says nothing about it, from how many of its cells are
// numbers and how many are not; `numberLike` tells that a cell that is not a number is a slip to
// report rather than a reason to make the column text.
TypeSpec inferredType(const QString &table, const QString &column, qsizetype numbers, qsizetype others, bool *numberLike)
{
    *numberLike = false;
    if (isNominalSize(column))
        return {jet::ColumnType::Text, jet::maxTextLength};
    if (shownAsNumber(table, column) || others == 0 || numbers > others) {
        *numberLike = others > 0;
        return {jet::ColumnType::Double};
    }
    return {jet::ColumnType::Text, jet::maxTextLength};
}

#ifdef _WIN32
// `data` in one of the encodings tried below, or a null string when it is not that encoding.
QString decodedAs(const char *encoding, const QByteArray &data)
{
    if (qstrcmp(encoding, "UTF-16") == 0) {
        // As glibc's iconv reads it: little-endian unless a byte order mark says otherwise.
        const bool big = data.startsWith("\xFE\xFF");
        QStringDecoder decoder(big ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
        QString text = decoder.decode(data);
        return decoder.hasError() ? QString() : text;
    }
    const UINT codePage = qstrcmp(encoding, "UTF-8") == 0 ? CP_UTF8 : qstrcmp(encoding, "CP932") == 0 ? 932 : 20932;
    if (data.isEmpty())
        return QStringLiteral("");
    const int n = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, data.constData(), int(data.size()), nullptr, 0);
    if (n <= 0)
        return {};
    QString text(n, Qt::Uninitialized);
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, data.constData(), int(data.size()),
                          reinterpret_cast<wchar_t *>(text.data()), n);
    return text;
}
#else
// `data` in an encoding iconv knows, or a null string when it is not that encoding.
QString decodedAs(const char *encoding, const QByteArray &data)
{
    const iconv_t cd = iconv_open("UTF-8", encoding);
    if (cd == iconv_t(-1))
        return {};
    QByteArray out(data.size() * 4 + 16, Qt::Uninitialized);
    char *in = const_cast<char *>(data.constData());
    size_t inLeft = size_t(data.size());
    char *o = out.data();
    size_t outLeft = size_t(out.size());
    const size_t done = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (done == size_t(-1))
        return {};
    out.truncate(out.size() - qsizetype(outLeft));
    return QString::fromUtf8(out);
}
#endif

// When the header would name more of the expected columns in another encoding: that encoding's
// name, and the first names it gives. A file read in the wrong encoding is one mistake, to be
// named once, not a slip in every column.
QString otherEncoding(const QString &table, const QByteArray &data, const QStringList &header, const ColumnTypes &types,
                      QStringList *names)
{
    QSet<QString> expected(types.keyBegin(), types.keyEnd());
    if (const schema::Table *known = schema::table(table))
        for (const schema::Column &c : known->columns)
            expected.insert(c.name);
    const auto matches = [&](const QStringList &fields) {
        return std::count_if(fields.cbegin(), fields.cend(), [&](const QString &f) { return expected.contains(f.trimmed()); });
    };
    // ASCII names read the same in every encoding: another encoding must name more of them.
    const qsizetype here = matches(header);
    if (expected.isEmpty() || (!header.isEmpty() && here == header.size()))
        return {};
    // The first line, as far as it is one in each of the encodings tried.
    const bool wide = data.left(256).contains('\0'); // UTF-16: every ASCII character has a zero byte
    const QByteArray head = wide ? data.left(4096) : data.left(data.indexOf('\n') < 0 ? data.size() : data.indexOf('\n'));
    // A file that did not read at all must read whole in the other encoding, and in one that the
    // reading did not try already.
    const bool unread = header.isEmpty();
    for (const char *encoding : {"UTF-8", "CP932", "EUC-JP", "UTF-16"}) {
        if (unread && (qstrcmp(encoding, "UTF-8") == 0 || qstrcmp(encoding, "CP932") == 0))
            continue;
        QString text = decodedAs(encoding, unread ? data : wide ? head.left(head.size() & ~qsizetype(1)) : head);
        if (text.isNull())
            continue;
        text = text.section(QLatin1Char('\n'), 0, 0).remove(QChar(0xFEFF)).remove(QLatin1Char('\r'));
        const QStringList fields = text.split(QLatin1Char(wide && text.contains(QLatin1Char('\t')) ? '\t' : ','));
        if (fields != header && matches(fields) > here) {
            *names = fields.mid(0, 3);
            return QString::fromLatin1(encoding);
        }
    }
    return {};
}

// The records of a CSV file, header first, from the start each time one is opened.
class Records
{
public:
    virtual ~Records() = default;
    virtual bool next(csv::Record *record) = 0;
    virtual bool failed() const = 0;
};
using OpenRecords = std::function<std::unique_ptr<Records>()>;

class HeldRecords : public Records
{
public:
    explicit HeldRecords(const QList<csv::Record> *records) : m_records(records) {}
    bool next(csv::Record *record) override
    {
        if (m_at >= m_records->size())
            return false;
        *record = (*m_records)[m_at++];
        return true;
    }
    bool failed() const override { return false; }

private:
    const QList<csv::Record> *m_records;
    qsizetype m_at = 0;
};

class FileRecords : public Records
{
public:
    explicit FileRecords(std::shared_ptr<const csv::Pieces> pieces) : m_reader(std::move(pieces)) {}
    bool next(csv::Record *record) override { return m_reader.next(record); }
    bool failed() const override { return m_reader.failed(); }

private:
    csv::PieceReader m_reader;
};

// The rows of a file: its records after the header, up to the last row kept.
class FileRows : public RowCursor
{
public:
    FileRows(std::unique_ptr<Records> records, qsizetype rows) : m_records(std::move(records)), m_left(rows)
    {
        csv::Record header;
        m_failed = !m_records->next(&header);
    }
    bool next(QStringList *fields) override
    {
        csv::Record record;
        if (m_failed || m_left <= 0)
            return false;
        if (!m_records->next(&record)) {
            m_failed = true;
            return false;
        }
        --m_left;
        *fields = std::move(record.fields);
        return true;
    }
    bool failed() const override { return m_failed || m_records->failed(); }

private:
    std::unique_ptr<Records> m_records;
    qsizetype m_left;
    bool m_failed = false;
};

// How much of a CSV file is decoded and parsed at a time.
constexpr qint64 pieceBytes = 256 * 1024;

bool startTable(const QString &tableName, const QString &path, const jet::WriteOptions &options, CsvTable *out, Diagnostics *d)
{
    *out = CsvTable();
    SourceTable &src = out->source;
    src.origin = SourceTable::Origin::Csv;
    src.file = path;
    src.name = tableName;
    out->table.name = tableName;
    if (const QString why = jet::nameProblem(tableName, options); !why.isEmpty()) {
        d->error(path, QStringLiteral("テーブル名「%1」: %2").arg(tableName, why));
        return false;
    }
    return true;
}

enum class Outcome { Read, Failed, Unreadable }; // Unreadable: the records did not read through, and nothing was said

// The records of a file that decoded and parsed: the header and the rows, checked and typed.
// `hold` keeps the rows in `out->source.rows`; else they are read again from `open` when needed.
Outcome readRecords(const QString &tableName, const QString &path, const QByteArray &head, csv::Encoding encoding,
                    const OpenRecords &open, bool hold, const jet::WriteOptions &options, const ColumnTypes &types,
                    CsvTable *out, Diagnostics *d, bool keepValues)
{
    const int errorsBefore = d->errors();
    SourceTable &src = out->source;

    // One pass for what the checks below need to know of the whole file.
    csv::Record header, record;
    bool haveHeader = false;
    qsizetype width = 0, count = 0, kept = 0, badWidthAt = -1;
    int badWidthLine = 0;
    qsizetype badWidthSize = 0;
    QList<int> lines;
    QList<bool> counted;
    QList<qsizetype> numbers, others;
    {
        const std::unique_ptr<Records> records = open();
        while (records->next(&record)) {
            if (!haveHeader) {
                header = std::move(record);
                haveHeader = true;
                width = header.fields.size();
                for (const QString &given : std::as_const(header.fields)) {
                    const QString name = given.normalized(QString::NormalizationForm_C);
                    counted << (!types.contains(name) && !isNominalSize(name));
                }
                numbers.fill(0, width);
                others.fill(0, width);
                continue;
            }
            lines << record.line;
            if (!isEmptyRecord(record))
                kept = count + 1;
            if (record.fields.size() != width) {
                if (badWidthAt < 0) {
                    badWidthAt = count;
                    badWidthLine = record.line;
                    badWidthSize = record.fields.size();
                }
            } else {
                for (qsizetype c = 0; c < width; ++c) {
                    double x;
                    if (counted[c] && !record.fields[c].isEmpty())
                        ++(parseNumber(record.fields[c], &x) ? numbers : others)[c];
                }
            }
            if (hold && badWidthAt < 0)
                src.rows << record.fields;
            ++count;
        }
        if (records->failed())
            return Outcome::Unreadable;
    }

    if (!haveHeader) {
        d->error(path, QStringLiteral("ファイルが空です。1 行目に列の名前を書いてください"));
        return Outcome::Failed;
    }
    src.headerLine = header.line;
    const QString headerPlace = csvPlace(path, header.line);
    QStringList namesThere;
    if (const QString other = otherEncoding(tableName, head, header.fields, types, &namesThere); !other.isEmpty()) {
        src.rows.clear();
        d->error(headerPlace, QStringLiteral("文字コードを取り違えて読んでいます。%1 として読むと 1 行目の列名が表の列と合いませんが、"
                                             "%2 として読むと「%3」となります。ファイルを UTF-8 か CP932（Shift_JIS）で保存し直してください")
                                  .arg(csv::encodingName(encoding), other, namesThere.join(QStringLiteral("」「"))));
        return Outcome::Failed;
    }
    if (width > jet::maxColumns) {
        src.rows.clear();
        d->error(headerPlace, QStringLiteral("列が %1 個あります（%2 個まで）").arg(width).arg(jet::maxColumns));
        return Outcome::Failed;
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
    if (d->errors() > errorsBefore) {
        src.rows.clear();
        return Outcome::Failed;
    }

    // Rows a spreadsheet leaves behind at the end (",,,," or blank lines) are not sizes.
    if (kept < count)
        d->note(csvPlace(path, lines[kept]), QStringLiteral("末尾の空の行を %1 行読み飛ばしました").arg(count - kept));
    if (badWidthAt >= 0 && badWidthAt < kept) {
        src.lines = lines.mid(0, badWidthAt);
        d->error(csvPlace(path, badWidthLine), QStringLiteral("フィールドが %1 個あります（1 行目の列は %2 個）").arg(badWidthSize).arg(width));
        return Outcome::Failed;
    }
    lines.resize(kept);
    src.lines = std::move(lines);
    if (hold) {
        src.rows.resize(kept);
    } else {
        src.fileRows = kept;
        src.openRows = [open, kept]() -> std::unique_ptr<RowCursor> { return std::make_unique<FileRows>(open(), kept); };
    }
    out->rowsRead = true;

    QList<TypeSpec> specs;
    QList<bool> numberLike;
    for (qsizetype c = 0; c < width; ++c) {
        bool looksNumeric = false;
        const auto stated = types.constFind(src.columns[c]);
        const TypeSpec spec = stated != types.cend() ? *stated : inferredType(tableName, src.columns[c], numbers[c], others[c], &looksNumeric);
        specs << spec;
        out->types << spec;
        numberLike << looksNumeric;
        if (spec.type == jet::ColumnType::Double || spec.type == jet::ColumnType::Single)
            src.numbersChecked.insert(int(c));
        out->table.columns << jet::Column{src.columns[c], spec.type, spec.textLength};
    }
    QList<int> bad(width, 0);
    if (keepValues)
        out->table.rows.reserve(kept);
    QList<QVariant> row;
    const bool whole = src.forEachRow([&](qsizetype r, const QStringList &fields) {
        row.clear();
        row.reserve(width);
        for (qsizetype c = 0; c < width; ++c) {
            QVariant value;
            QString why;
            if (!convertCell(fields.value(c), specs[c], options, &value, &why) && ++bad[c] <= listedPerColumn) {
                // A column the pages do not read as a number may well be text: say how to keep it so.
                if (numberLike[c] && !shownAsNumber(tableName, src.columns[c]))
                    why += QStringLiteral("。文字の列にするなら types.csv でこの列を Text にしてください");
                d->error(csvPlace(path, src.lines[r]), QStringLiteral("列「%1」: %2").arg(src.columns[c], why));
            }
            row << value;
        }
        if (keepValues)
            out->table.rows << row;
    });
    if (!whole) {
        d->error(path, changedWhileRead());
        return Outcome::Failed;
    }
    for (qsizetype c = 0; c < width; ++c)
        if (bad[c] > listedPerColumn)
            d->error(headerPlace, QStringLiteral("列「%1」には、ほかにも読めない値が %2 個あります").arg(src.columns[c]).arg(bad[c] - listedPerColumn));
    if (d->errors() > errorsBefore)
        return Outcome::Failed;
    d->progress(path, QStringLiteral("%1 行を読みました（%2）").arg(src.rowCount()).arg(csv::encodingName(encoding)));
    return Outcome::Read;
}

} // namespace

bool tableFromCsv(const QString &tableName, const QString &path, const QByteArray &data, const jet::WriteOptions &options,
                  const ColumnTypes &types, CsvTable *out, Diagnostics *d, bool keepValues)
{
    if (!startTable(tableName, path, options, out, d))
        return false;
    QList<csv::Record> records;
    csv::ParseError parseError;
    csv::Encoding encoding = csv::Encoding::Utf8;
    if (!csv::parse(data, &records, &parseError, &encoding)) {
        QStringList namesThere;
        if (const QString other = otherEncoding(tableName, data, {}, types, &namesThere); !other.isEmpty())
            d->error(csvPlace(path, 1), QStringLiteral("このファイルは %1 で書かれているようです（%1 として読むと 1 行目が「%2」となります）。"
                                                       "UTF-8 か CP932（Shift_JIS）で保存し直してください")
                                            .arg(other, namesThere.join(QStringLiteral("」「"))));
        else
            d->error(csvPlace(path, parseError.line), parseError.message);
        return false;
    }
    const OpenRecords open = [&records] { return std::make_unique<HeldRecords>(&records); };
    return readRecords(tableName, path, data, encoding, open, true, options, types, out, d, keepValues) == Outcome::Read;
}

bool tableFromCsvFile(const QString &tableName, const QByteArray &file, const jet::WriteOptions &options,
                      const ColumnTypes &types, CsvTable *out, Diagnostics *d)
{
    const QString path = shown(file);
    auto pieces = std::make_shared<csv::Pieces>();
    QString error;
    const bool scanned = csv::scanPieces(file, pieceBytes, pieces.get(), &error);
    if (!error.isEmpty()) {
        *out = CsvTable();
        d->error(path, QStringLiteral("読めません（%1）").arg(error));
        return false;
    }
    if (scanned) {
        if (!startTable(tableName, path, options, out, d))
            return false;
        const std::shared_ptr<const csv::Pieces> shared = std::move(pieces);
        const OpenRecords open = [shared] { return std::make_unique<FileRecords>(shared); };
        const Outcome outcome = readRecords(tableName, path, shared->head, shared->encoding, open, false, options, types, out, d, false);
        if (outcome != Outcome::Unreadable)
            return outcome == Outcome::Read;
    }
    // A file that does not decode or parse through is read whole, for the exact place and cause.
    QByteArray data;
    if (!files::read(file, &data, &error)) {
        *out = CsvTable();
        d->error(path, QStringLiteral("読めません（%1）").arg(error));
        return false;
    }
    return tableFromCsv(tableName, path, data, options, types, out, d, false);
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
        CsvTable table;
        const ColumnTypes stated = types.tables.value(w.table);
        // A table with bad cells is still checked, so that one run names every slip.
        if (!tableFromCsvFile(w.table, w.path, options, stated, &table, d) && !table.rowsRead)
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
            checkTable(t.source, *expected, d, use == FolderUse::Build ? Severity::Error : Severity::Warning);
    return true;
}

QString formatName(jet::Version version)
{
    return version == jet::Version::Jet3 ? QStringLiteral("Access 97") : QStringLiteral("Access 2000");
}

struct DatabaseTables {
    QStringList names;   // every user table, as the catalogue lists them
    QList<QString> read; // the tables read below
    QList<CompactTable> data;
    QList<QList<AccessFile::ColumnInfo>> columns;
    QList<qint64> rowCounts; // as each table's definition counts them
    bool jet4 = true;
};

struct ReadResult {
    ReadError error = ReadError::None;
    CompactTable table;
};

// Reads through pipe-mdb-reader, under the window's limits, so that no file can crash or hang
// pipe-db: a damaged file costs its message, a damaged table that table.
QList<ReadResult> readGuarded(const QByteArray &path, const QStringList &requests)
{
    QList<ReadResult> results(requests.size());
    if (requests.isEmpty())
        return results;
    DatabaseReader reader;
    for (const QString &r : requests)
        reader.addTable(r);
    QEventLoop loop;
    QObject::connect(&reader, &DatabaseReader::finished, &loop, &QEventLoop::quit);
    reader.start(path);
    if (!std::all_of(requests.cbegin(), requests.cend(), [&](const QString &r) { return reader.isRead(r); }))
        loop.exec();
    for (qsizetype i = 0; i < requests.size(); ++i)
        results[i] = {reader.error(requests[i]), reader.table(requests[i])};
    return results;
}

// The catalogue as the reader lists it: the user tables and the format.
bool readCatalogue(const QByteArray &path, const QStringList &alsoRead, DatabaseTables *out, QList<ReadResult> *also,
                   Diagnostics *d)
{
    QList<ReadResult> results = readGuarded(path, QStringList{AccessFile::catalogueRequest} + alsoRead);
    const ReadResult catalogue = results.takeFirst();
    if (catalogue.error != ReadError::None) {
        d->error(shown(path), readErrorToolText(catalogue.error, QString()));
        return false;
    }
    for (int r = 0; r < catalogue.table.rowCount(); ++r) {
        out->names << catalogue.table.text(r, 0);
        out->jet4 = catalogue.table.text(r, 1) != QLatin1String("3");
    }
    *also = results;
    return true;
}

QList<AccessFile::ColumnInfo> columnInfos(const CompactTable &t)
{
    QList<AccessFile::ColumnInfo> columns;
    for (int r = 0; r < t.rowCount(); ++r)
        columns << AccessFile::ColumnInfo{t.text(r, 0), t.text(r, 1).toInt(), t.text(r, 2).toInt()};
    return columns;
}

// Reads the tables named in `wanted` that the file has, reporting each one that cannot be read.
// False when the file or any of them could not be read.
bool readTables(const QByteArray &path, const QStringList &wanted, DatabaseTables *out, Diagnostics *d)
{
    QList<ReadResult> results;
    // They come with the catalogue: one reader, one open of the file.
    if (!readCatalogue(path, wanted, out, &results, d))
        return false;
    bool ok = true;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (results[i].error == ReadError::TableMissing)
            continue;
        if (results[i].error != ReadError::None) {
            d->error(shown(path), readErrorToolText(results[i].error, wanted[i]));
            ok = false;
            continue;
        }
        out->read << wanted[i];
        out->data << results[i].table;
    }
    return ok;
}

// The make-up of every user table but Access's own: its columns with their types, and its row
// count. False, with the error reported, when the file or a table could not be read.
bool readMakeUp(const QByteArray &path, DatabaseTables *out, Diagnostics *d)
{
    QList<ReadResult> unused;
    if (!readCatalogue(path, {}, out, &unused, d))
        return false;
    QStringList requests;
    for (const QString &name : std::as_const(out->names)) {
        if (isSystemName(name)) {
            d->note(QStringLiteral("%1: %2").arg(shown(path), name), QStringLiteral("Access のシステム テーブルなので書き出しません"));
            continue;
        }
        out->read << name;
        requests << AccessFile::columnsRequest(name);
    }
    const QList<ReadResult> results = readGuarded(path, requests);
    bool ok = true;
    for (qsizetype i = 0; i < results.size(); ++i) {
        const CompactTable &columns = results[i].table;
        if (results[i].error != ReadError::None) {
            d->error(shown(path), readErrorToolText(results[i].error, out->read[i]));
            ok = false;
        }
        out->columns << columnInfos(columns);
        out->rowCounts << (columns.rowCount() > 0 ? columns.text(0, 3).toLongLong() : 0);
    }
    return ok;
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

    // The cells were checked on reading: here they only become values, one row at a time, read
    // again from the file as the writer asks for them.
    QList<jet::TableSource> sources;
    qsizetype rowCount = 0;
    const CsvTable *changed = nullptr; // a file that no longer reads as it did
    for (const CsvTable &t : std::as_const(tables)) {
        const CsvTable *table = &t;
        auto cursor = std::shared_ptr<RowCursor>();
        sources << jet::TableSource{t.table.name, t.table.columns, [table, cursor, &changed, &options, r = qsizetype(0),
                                                                    fields = QStringList()](QList<QVariant> *row) mutable {
                                        const SourceTable &src = table->source;
                                        if (changed || r >= src.rowCount())
                                            return false;
                                        if (!src.openRows) {
                                            fields = src.rows[r];
                                        } else {
                                            if (!cursor)
                                                cursor = src.openRows();
                                            if (!cursor->next(&fields)) {
                                                changed = table;
                                                return false;
                                            }
                                        }
                                        ++r;
                                        if (fields.size() != table->types.size()) {
                                            changed = table;
                                            return false;
                                        }
                                        row->resize(fields.size());
                                        for (qsizetype c = 0; c < fields.size(); ++c) {
                                            QString why;
                                            (*row)[c] = QVariant();
                                            if (!convertCell(fields[c], table->types[c], options.write, &(*row)[c], &why)) {
                                                changed = table;
                                                return false;
                                            }
                                        }
                                        return true;
                                    }};
        rowCount += t.source.rowCount();
    }
    files::PendingFile file(output);
    class FileOutput : public jet::Output
    {
    public:
        explicit FileOutput(files::PendingFile *file) : m_file(file) {}
        bool write(qint64 offset, const QByteArray &bytes, QString *error) override
        {
            if (offset < m_size)
                return m_file->writeAt(offset, bytes, error);
            m_size += bytes.size();
            return m_file->write(bytes, error);
        }

    private:
        files::PendingFile *m_file;
        qint64 m_size = 0;
    } out(&file);
    QString error;
    jet::WriteError writeError;
    const bool written = file.open(&error) && jet::writeDatabase(sources, options.write, &out, &writeError);
    if (changed) {
        d->error(changed->source.file, changedWhileRead());
        return false;
    }
    if (!written || !file.close(&error) || !file.commit(&error)) {
        if (writeError.message.isEmpty() || writeError.output) {
            d->error(shown(output), QStringLiteral("書き込めません（%1）").arg(writeError.output ? writeError.message : error));
            return false;
        }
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
    d->progress(shown(output), QStringLiteral("テーブル %1 個、%2 行を %3 の形式で書きました")
                                   .arg(tables.size()).arg(rowCount).arg(formatName(options.write.version)));
    return true;
}

bool exportCsv(const QByteArray &database, const QByteArray &dir, const ExportOptions &options, Diagnostics *d)
{
    // First the make-up of every table; the rows follow one table at a time, each written out
    // and let go before the next is read.
    DatabaseTables db;
    if (!readMakeUp(database, &db, d))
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
    bool created = false;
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
        created = true;
    }
    // Nothing written means no folder either, when this run made it.
    const auto giveUp = [&] {
        if (created)
            files::removeEmptyFolder(dir);
        return false;
    };

    const QByteArray bom = options.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    jet::WriteOptions buildDefaults;
    buildDefaults.codePage = 932;
    std::vector<std::unique_ptr<files::PendingFile>> pending;
    QList<int> rowCounts;
    QByteArray typeFile = bom + typeFileHeader();
    QString error;
    for (qsizetype i = 0; i < db.read.size(); ++i) {
        const QString &table = db.read[i];
        const QString where = QStringLiteral("%1: %2").arg(dbShown, table);
        const QList<AccessFile::ColumnInfo> &infos = db.columns[i];
        // A part of a table at a time, by a reader of its own, so that memory stays the same
        // whatever the number of rows; the last part runs to the end, however many rows it has.
        const qint64 partRows = std::max<qint64>(1000, cellsPerPart / std::max<qsizetype>(1, infos.size()));
        qint64 first = 0;
        CompactTable data;
        const auto readPart = [&] {
            const bool last = first + partRows >= db.rowCounts[i];
            const ReadResult read = readGuarded(database, {AccessFile::rowsRequest(table, first, last ? -1 : partRows)}).first();
            if (read.error != ReadError::None) {
                d->error(dbShown, readErrorToolText(read.error, table));
                return false;
            }
            data = read.table;
            first += data.rowCount();
            return true;
        };
        if (!readPart())
            return giveUp();

        // What export writes, build --all must take back: a table it would refuse stays in the
        // database, named, rather than leaving a folder that cannot be built.
        QString refusal = jet::nameProblem(table, buildDefaults);
        QByteArray typeLines;
        QList<TypeSpec> specs;
        QList<bool> kept, numeric;
        QSet<QString> seen;
        for (int c = 0; c < data.columnCount(); ++c) {
            const QString &name = data.columns()[c];
            const AccessFile::ColumnInfo info = infos.value(c, AccessFile::ColumnInfo{name, jet::TypeText, 510});
            QString note;
            bool valuesKept = true;
            const TypeSpec spec = typeOfJetColumn(info.type, info.size, db.jet4, &note, &valuesKept);
            if (!note.isEmpty())
                d->warning(QStringLiteral("%1.%2").arg(where, name), note);
            typeLines += csv::formatRecord({table, name, typeName(spec)});
            specs << spec;
            kept << valuesKept;
            numeric << (spec.type == jet::ColumnType::Double || spec.type == jet::ColumnType::Single);
            if (refusal.isEmpty()) {
                if (const QString why = jet::nameProblem(name, buildDefaults); !why.isEmpty())
                    refusal = QStringLiteral("列名「%1」: %2").arg(name, why);
                else if (seen.contains(name.toCaseFolded()))
                    refusal = QStringLiteral("列名「%1」が二つあります（大文字と小文字は区別されません）").arg(name);
            }
            seen.insert(name.toCaseFolded());
        }
        auto file = std::make_unique<files::PendingFile>(files::join(dir, (table + csvSuffix).toUtf8()));
        if (!file->open(&error) || !file->write(bom + csv::formatRecord(data.columns()), &error)) {
            d->error(shown(file->path()), QStringLiteral("書き込めません（%1）").arg(error));
            return giveUp();
        }
        QStringList fields(data.columnCount());
        qint64 rowsWritten = 0;
        for (;;) {
            for (int r = 0; r < data.rowCount() && refusal.isEmpty(); ++r, ++rowsWritten) {
                for (int c = 0; c < data.columnCount() && refusal.isEmpty(); ++c) {
                    const QString text = kept[c] ? data.text(r, c) : QString();
                    fields[c] = numeric[c] ? plainDecimal(text) : text;
                    QVariant value;
                    QString why;
                    if (!convertCell(fields[c], specs[c], buildDefaults, &value, &why))
                        refusal = QStringLiteral("%1 行目、列「%2」: %3").arg(rowsWritten + 1).arg(data.columns()[c], why);
                }
                if (!file->write(csv::formatRecord(fields), &error)) {
                    d->error(shown(file->path()), QStringLiteral("書き込めません（%1）").arg(error));
                    return giveUp();
                }
            }
            if (!refusal.isEmpty() || first >= db.rowCounts[i] || data.rowCount() == 0)
                break;
            data = CompactTable();
            if (!readPart())
                return giveUp();
        }
        if (!refusal.isEmpty()) {
            d->warning(where, QStringLiteral("build で読み戻せないので書き出しません（%1）").arg(refusal));
            continue;
        }
        if (!file->close(&error)) {
            d->error(shown(file->path()), QStringLiteral("書き込めません（%1）").arg(error));
            return giveUp();
        }
        pending.push_back(std::move(file));
        rowCounts << int(rowsWritten);
        typeFile += typeLines;
    }
    if (pending.empty()) {
        d->error(dbShown, QStringLiteral("書き出せるテーブルが一つもありません"));
        return giveUp();
    }
    auto types = std::make_unique<files::PendingFile>(files::join(dir, typeFileName));
    if (!types->open(&error) || !types->write(typeFile, &error) || !types->close(&error)) {
        d->error(shown(types->path()), QStringLiteral("書き込めません（%1）").arg(error));
        return giveUp();
    }
    pending.push_back(std::move(types));
    for (const auto &file : pending) {
        if (!file->commit(&error)) {
            d->error(shown(file->path()), QStringLiteral("書き込めません（%1）").arg(error));
            return false;
        }
    }
    for (qsizetype i = 0; i < rowCounts.size(); ++i)
        d->progress(shown(pending[size_t(i)]->path()), QStringLiteral("%1 行を書き出しました").arg(rowCounts[i]));
    d->progress(shown(pending.back()->path()), QStringLiteral("列の型を書き出しました"));
    return true;
}

bool check(const QByteArray &path, const jet::WriteOptions &options, Diagnostics *d)
{
    if (files::isDirectory(path)) {
        QList<CsvTable> tables;
        return readFolder(path, options, false, FolderUse::Check, &tables, d);
    }
    DatabaseTables db;
    const bool whole = readTables(path, schema::tableNames(), &db, d);
    if (db.names.isEmpty() && !whole)
        return false;
    checkTableNames(db.names, shown(path), QString(), d);
    for (qsizetype i = 0; i < db.read.size(); ++i) {
        SourceTable source;
        source.origin = SourceTable::Origin::Database;
        source.file = shown(path);
        source.name = db.read[i];
        source.columns = db.data[i].columns();
        const CompactTable &t = db.data[i];
        source.rows.reserve(t.rowCount());
        for (int r = 0; r < t.rowCount(); ++r) {
            QStringList row;
            row.reserve(t.columnCount());
            for (int c = 0; c < t.columnCount(); ++c)
                row << t.text(r, c);
            source.rows << row;
        }
        checkTable(source, *schema::table(source.name), d);
    }
    return whole;
}

} // namespace pipedb
