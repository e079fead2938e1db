/*
 * Converts CSV cell text into typed values for each column type, names those types for types.csv,
 * reads types.csv, and chooses the stated type for each Access column on export. convertCell
 * switches on the column type and hands the text to one private parser per kind of value. When a
 * number fails, numberHint tries the usual ways it went wrong and returns a hint the user can act
 * on. typeName and parseTypeName both search the namedTypes table. readTypeFile parses the file
 * with csv::parse and passes each row through parseTypeName.
 */
#include "types.h"
#include "csv.h"
#include "diagnostics.h"
#include "jettext.h"
#include "jettypes.h"
#include "schema.h"

#include <QDate>
#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace pipedb {
namespace {

struct NamedType {
    const char *name;
    jet::ColumnType type;
};
// The only name table: typeName searches it for every type but Text, and parseTypeName searches it
// after the Text(n) form. The Text entry lets a bare "Text" parse.
constexpr NamedType namedTypes[] = {
    {"Text", jet::ColumnType::Text},         {"Memo", jet::ColumnType::Memo},   {"Byte", jet::ColumnType::Byte},
    {"Integer", jet::ColumnType::Integer},   {"Long", jet::ColumnType::Long},   {"Single", jet::ColumnType::Single},
    {"Double", jet::ColumnType::Double},     {"Currency", jet::ColumnType::Currency}, {"Date", jet::ColumnType::Date},
    {"YesNo", jet::ColumnType::Boolean},
};

// Wraps text in corner brackets so that a value stands out in a Japanese message.
QString quoted(const QString &text) { return QStringLiteral("「%1」").arg(text); }

// The pattern rejects signs alone, blanks and decimals, and caps the digits at 19. A 19-digit
// value beyond qint64 still fails through `ok`. The range lo..hi is inclusive: "300" for Byte
// passes the pattern, then fails because it is above 255.
bool parseWhole(const QString &text, qint64 lo, qint64 hi, qint64 *value)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,19}$"));
    if (!whole.match(text).hasMatch())
        return false;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < lo || v > hi)
        return false;
    *value = v;
    return true;
}

// Ten-thousandths, as Access keeps a Currency value.
bool parseCurrency(const QString &text, qint64 *value)
{
    static const QRegularExpression money(QStringLiteral("^([+-]?)([0-9]{0,15})(?:\\.([0-9]{0,4}))?$"));
    const auto m = money.match(text);
    // Either the whole part or the fraction must have digits, so "." and "-" alone are refused
    // while "5." and ".5" are accepted.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return false;
    const qint64 units = m.captured(2).isEmpty() ? 0 : m.captured(2).toLongLong();
    // Pads the fraction on the right to ten-thousandths: ".5" gives "5000", and a missing fraction
    // gives "0000". So "12.34" becomes 12*10000 + 3400 = 123400.
    const qint64 fraction = m.captured(3).leftJustified(4, QLatin1Char('0')).toLongLong();
    // Fifteen digits times 10000 always fits; the fraction may not, at either end of the range.
    const bool negative = m.captured(1) == QLatin1String("-");
    // The sign is applied to the fraction on its own, so "-0.5" becomes -5000 even though the
    // whole part is zero. An overflowing sum returns false.
    return !__builtin_add_overflow(negative ? -units * 10000 : units * 10000, negative ? -fraction : fraction, value);
}

// Days since 1899-12-30, the fraction being the time of day; before that day the fraction still
// counts forward within the day, as Access does. Takes what export writes ("2024/01/31",
// "2024/01/31 13:05:00") and the plain day number it writes for dates beyond the calendar.
bool parseDate(const QString &text, double *value)
{
    // The year takes one to four digits, and "/" or "-" separate the parts. The time is optional,
    // begins with a blank or "T", and its seconds are optional.
    static const QRegularExpression date(
        QStringLiteral("^([0-9]{1,4})[/-]([0-9]{1,2})[/-]([0-9]{1,2})(?:[ T]([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?)?$"));
    const auto m = date.match(text);
    if (!m.hasMatch())
        return parseNumber(text, value);
    // QDate refuses days that do not exist, such as 2023/02/30. Missing time parts capture empty
    // and count as 0.
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int h = m.captured(4).toInt(), min = m.captured(5).toInt(), s = m.captured(6).toInt();
    if (!day.isValid() || h > 23 || min > 59 || s > 59)
        return false;
    const double days = double(QDate(1899, 12, 30).daysTo(day));
    const double fraction = (h * 3600 + min * 60 + s) / 86400.0;
    *value = days < 0 ? days - fraction : days + fraction;
    return true;
}

// Matched without regard to letter case. Only these seven spellings are accepted, so "y" or "on"
// fail.
bool parseYesNo(const QString &text, bool *value)
{
    const QString t = text.toLower();
    if (t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("1") || t == QLatin1String("-1")) {
        *value = true;
        return true;
    }
    if (t == QLatin1String("false") || t == QLatin1String("no") || t == QLatin1String("0")) {
        *value = false;
        return true;
    }
    return false;
}

} // namespace

// Only Text carries its length. A type missing from namedTypes yields an empty string.
QString typeName(const TypeSpec &spec)
{
    if (spec.type == jet::ColumnType::Text)
        return QStringLiteral("Text(%1)").arg(spec.textLength);
    for (const NamedType &t : namedTypes)
        if (t.type == spec.type)
            return QString::fromLatin1(t.name);
    return {};
}

// The text is trimmed, and "text ( 50 )" matches regardless of letter case. The length must be
// 1..maxTextLength, so "Text(0)" fails. A bare name gives maxTextLength, which only Text uses.
bool parseTypeName(const QString &text, TypeSpec *spec)
{
    static const QRegularExpression textWithLength(QStringLiteral("^text\\s*\\(\\s*([0-9]{1,3})\\s*\\)$"),
                                                   QRegularExpression::CaseInsensitiveOption);
    const QString t = text.trimmed();
    if (const auto m = textWithLength.match(t); m.hasMatch()) {
        const int length = m.captured(1).toInt();
        if (length < 1 || length > jet::maxTextLength)
            return false;
        *spec = TypeSpec{jet::ColumnType::Text, length};
        return true;
    }
    for (const NamedType &n : namedTypes) {
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            *spec = TypeSpec{n.type, jet::maxTextLength};
            return true;
        }
    }
    return false;
}

QString typeNameList()
{
    // Written out by hand rather than built from namedTypes, so a new entry there must be added
    // here as well.
    return QStringLiteral("Text、Text(長さ)、Memo、Byte、Integer、Long、Single、Double、Currency、Date、YesNo");
}

bool parseNumber(const QString &text, double *value)
{
    // Digits, an optional point and exponent: what a spreadsheet writes. No "inf", "nan", hex,
    // thousands separators or blanks, which from_chars alone would partly accept.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    // The 400-character cap bounds the work on very long cells before the pattern runs.
    if (text.isEmpty() || text.size() > 400 || !decimal.match(text).hasMatch())
        return false;
    QByteArray bytes = text.toLatin1();
    // from_chars does not take a leading '+', so it is removed here after the pattern has allowed
    // it.
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    double d = 0;
    const auto res = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), d);
    // The whole text must be consumed. A value out of double's range, such as "1e999", fails
    // through the error code or isfinite.
    if (res.ec != std::errc() || res.ptr != bytes.constData() + bytes.size() || !std::isfinite(d))
        return false;
    *value = d;
    return true;
}

QString numberHint(const QString &text)
{
    double d;
    // NFKC turns full-width digits, points and signs into ASCII ones, so "１２" becomes "12".
    QString narrow = text.normalized(QString::NormalizationForm_KC);
    narrow.replace(QChar(0x2212), QLatin1Char('-')); // the minus sign of word processors
    // The checks run in order and the first fitting hint wins: full-width characters, then
    // surrounding blanks, then thousands commas, then a trailing unit. The comma and unit checks
    // work on the narrowed text, so full-width commas and units are caught too.
    if (narrow != text && parseNumber(narrow.trimmed(), &d))
        return QStringLiteral("全角の文字が混じっています。%1のつもりなら半角で書いてください").arg(quoted(narrow.trimmed()));
    if (parseNumber(text.trimmed(), &d))
        return QStringLiteral("前後の空白を取ってください");
    if (QString plain = narrow; parseNumber(plain.remove(QLatin1Char(',')), &d))
        return QStringLiteral("桁区切りのカンマは書かないでください");
    static const QRegularExpression withUnit(QStringLiteral("^\\s*([+-]?[0-9.]+)\\s*(\\D.*)$"));
    // "12kg" captures "12" as the number and "kg" as the unit named in the hint.
    if (const auto m = withUnit.match(narrow); m.hasMatch() && parseNumber(m.captured(1), &d))
        return QStringLiteral("数値のあとに%1が付いています。単位などは書かないでください").arg(quoted(m.captured(2).trimmed()));
    return {};
}

bool convertCell(const QString &text, const TypeSpec &spec, const jet::WriteOptions &options, QVariant *value,
                 QString *why)
{
    *value = QVariant();
    if (text.isEmpty())
        return true;
    switch (spec.type) {
    case jet::ColumnType::Text:
    case jet::ColumnType::Memo: {
        const bool memo = spec.type == jet::ColumnType::Memo;
        *why = jet::textProblem(text, memo ? jet::maxMemoLength : spec.textLength, options);
        if (!why->isEmpty()) {
            // The Memo advice is added only when a Text column already has the maximum length and
            // the text is longer. A shorter Text(n) can still be made longer instead. The size is
            // counted in UTF-16 units.
            if (!memo && text.size() > spec.textLength && spec.textLength == jet::maxTextLength)
                *why += QStringLiteral("。長い文章は types.csv でこの列を Memo にしてください");
            return false;
        }
        *value = text;
        return true;
    }
    case jet::ColumnType::Double:
    case jet::ColumnType::Single: {
        double d = 0;
        if (!parseNumber(text, &d)) {
            const QString hint = numberHint(text);
            *why = QStringLiteral("%1は数値ではありません").arg(quoted(text)) + (hint.isEmpty() ? QString() : QStringLiteral("（%1）").arg(hint));
            return false;
        }
        // A value can be a finite double yet overflow float: "1e39" passes parseNumber but fails
        // here for Single.
        if (spec.type == jet::ColumnType::Single && !std::isfinite(float(d))) {
            *why = QStringLiteral("%1は Single の範囲を超えています").arg(quoted(text));
            return false;
        }
        *value = d;
        return true;
    }
    case jet::ColumnType::Byte:
    case jet::ColumnType::Integer:
    case jet::ColumnType::Long: {
        // Byte is 0..255, Integer is 16-bit signed and Long is 32-bit signed. These bounds also
        // appear in the message.
        const qint64 lo = spec.type == jet::ColumnType::Byte ? 0 : spec.type == jet::ColumnType::Integer ? INT16_MIN : INT32_MIN;
        const qint64 hi = spec.type == jet::ColumnType::Byte ? 255 : spec.type == jet::ColumnType::Integer ? INT16_MAX : INT32_MAX;
        qint64 v = 0;
        if (!parseWhole(text, lo, hi, &v)) {
            *why = QStringLiteral("%1は %2 の値（%3 から %4 の整数）ではありません").arg(quoted(text), typeName(spec)).arg(lo).arg(hi);
            return false;
        }
        *value = v;
        return true;
    }
    case jet::ColumnType::Currency: {
        qint64 v = 0;
        if (!parseCurrency(text, &v)) {
            *why = QStringLiteral("%1は Currency の値（小数点以下 4 桁までの数）ではありません").arg(quoted(text));
            return false;
        }
        *value = v;
        return true;
    }
    case jet::ColumnType::Date: {
        double d = 0;
        if (!parseDate(text, &d)) {
            *why = QStringLiteral("%1は日付（2024/01/31 や 2024/01/31 13:05:00 の形）ではありません").arg(quoted(text));
            return false;
        }
        *value = d;
        return true;
    }
    case jet::ColumnType::Boolean: {
        bool b = false;
        if (!parseYesNo(text, &b)) {
            *why = QStringLiteral("%1は YesNo の値（True か False）ではありません").arg(quoted(text));
            return false;
        }
        *value = b;
        return true;
    }
    }
    // Reached only for a type that no case handles. It returns false without setting a reason.
    return false;
}

bool isNominalSize(const QString &column)
{
    // Only the column name is compared, across every table of the schema. A name marked as a
    // nominal size in any table counts for all tables.
    for (const schema::Table &t : schema::tables())
        if (const schema::Column *c = t.column(column); c && c->kind == schema::Kind::NominalSize)
            return true;
    return false;
}

QByteArray typeFileHeader()
{
    return csv::formatRecord({QStringLiteral("テーブル"), QStringLiteral("列"), QStringLiteral("型")});
}

bool readTypeFile(const QString &path, const QByteArray &data, TypeFile *out, Diagnostics *d)
{
    *out = TypeFile();
    QList<csv::Record> records;
    csv::ParseError parseError;
    if (!csv::parse(data, &records, &parseError)) {
        d->error(csvPlace(path, parseError.line), parseError.message);
        return false;
    }
    // Only the errors this call adds decide the result, so findings already in `d` do not make a
    // good file fail.
    const int errorsBefore = d->errors();
    const QStringList header = records.isEmpty() ? QStringList() : records.first().fields;
    const QStringList japanese{QStringLiteral("テーブル"), QStringLiteral("列"), QStringLiteral("型")};
    const QStringList english{QStringLiteral("table"), QStringLiteral("column"), QStringLiteral("type")};
    QStringList given;
    for (const QString &h : header)
        given << h.trimmed().normalized(QString::NormalizationForm_C);
    // The Japanese header must match exactly after trimming. The English header matches regardless
    // of letter case.
    if (given != japanese && given.join(QLatin1Char(',')).toLower() != english.join(QLatin1Char(','))) {
        d->error(csvPlace(path, records.isEmpty() ? 0 : 1), QStringLiteral("1 行目は「テーブル,列,型」にしてください"));
        return false;
    }
    for (qsizetype r = 1; r < records.size(); ++r) {
        const csv::Record &rec = records[r];
        // Rows whose fields are all empty are skipped, so blank lines a spreadsheet leaves behind
        // are allowed.
        if (std::all_of(rec.fields.cbegin(), rec.fields.cend(), [](const QString &f) { return f.isEmpty(); }))
            continue;
        const QString where = csvPlace(path, rec.line);
        if (rec.fields.size() != 3) {
            d->error(where, QStringLiteral("フィールドが %1 個あります（テーブル、列、型の 3 個）").arg(rec.fields.size()));
            continue;
        }
        const QString table = rec.fields[0].normalized(QString::NormalizationForm_C);
        const QString column = rec.fields[1].normalized(QString::NormalizationForm_C);
        TypeSpec spec;
        if (!parseTypeName(rec.fields[2], &spec)) {
            d->error(where, QStringLiteral("型「%1」は使えません（%2 のどれか）").arg(rec.fields[2], typeNameList()));
            continue;
        }
        // The first entry for a table and column stays. A later one is reported along with the
        // line of the first.
        if (out->tables.value(table).contains(column)) {
            d->error(where, QStringLiteral("テーブル「%1」の列「%2」の型は %3 行目でも決めています").arg(table, column).arg(out->lines[table][column]));
            continue;
        }
        out->tables[table].insert(column, spec);
        out->lines[table].insert(column, rec.line);
    }
    // Rows in error are left out, but the good rows stay in `out` even when this returns false.
    return d->errors() == errorsBefore;
}

TypeSpec typeOfJetColumn(int jetType, int size, bool jet4, QString *note, bool *valuesKept)
{
    note->clear();
    *valuesKept = true;
    // Values that nothing here can write back: the column is kept, empty, and the user told.
    const auto lost = [&](const QString &typeName) {
        *valuesKept = false;
        *note = QStringLiteral("「%1」の列です。その値は書き出せないので、この列は空のテキストの列になります（値は失われます）").arg(typeName);
        return TypeSpec{jet::ColumnType::Text};
    };
    if (jetType == jet::TypeText)
        return {jet::ColumnType::Text, std::clamp(jet4 ? size / 2 : size, 1, jet::maxTextLength)};
    if (const jet::TypeLayout *layout = jet::layoutOfCode(jetType))
        return {layout->type};
    switch (jetType) {
    case jet::TypeDecimal:
        *note = QStringLiteral("「十進型」の列は Double として書き出します（15 桁を超える値は丸められます）");
        return {jet::ColumnType::Double};
    case jet::TypeLargeNumber:
        *note = QStringLiteral("「長整数 (大)」の列は整数のまま書き出し、型は Double にします（絶対値が 2 の 53 乗を超える値は build で丸められます）");
        return {jet::ColumnType::Double};
    case jet::TypeReplicationId:
        *note = QStringLiteral("「レプリケーション ID」の列はテキストとして書き出します");
        return {jet::ColumnType::Text};
    case jet::TypeBinary:
        return lost(QStringLiteral("バイナリ"));
    case jet::TypeOle:
        return lost(QStringLiteral("OLE オブジェクト"));
    case jet::TypeComplex:
        return lost(QStringLiteral("添付ファイル」または「複数値"));
    case jet::TypeDateTimeExtended:
        return lost(QStringLiteral("日付/時刻拡張"));
    // An unknown type code becomes Memo, which has no length limit, since nothing is known about
    // how long its values are.
    default:
        *note = QStringLiteral("このプログラムの知らない型（Access の型番号 %1）の列です。mdbtools が読める値だけをテキストとして書き出します。"
                               "読めない値は空になります").arg(jetType);
        return {jet::ColumnType::Memo};
    }
}

} // namespace pipedb
