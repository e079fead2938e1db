/*
 * Checks pipe tables read from CSV or database files against the schema and reports to
 * Diagnostics: missing tables and columns, nominal sizes a spreadsheet probably mangled, number
 * cells that are not numbers, and rows whose sizes do not ascend. A SourceTable either holds its
 * rows in memory or streams them through a cursor, and forEachRow hides which one it is.
 * checkTable walks the rows twice: once to count digit widths in column Ａ, then for the per-row
 * checks. The where methods build the place each message names, and nearMiss proposes a close name
 * when a wanted one is absent.
 */
#include "check.h"
#include "diagnostics.h"
#include "types.h"

#include <QRegularExpression>

#include <cmath>

namespace pipedb {
namespace {

// Compatibility normalization turns full-width forms into half-width ones and case folding removes
// case, so two names equal here differ only in spacing, width, case or decomposed marks; "Ａ" and
// "a" both become "a".
QString loose(const QString &name)
{
    return name.normalized(QString::NormalizationForm_KC).trimmed().toCaseFolded();
}

// Empty when nothing is close, so callers can always append the result to their message.
QString nearMissSentence(const QString &wanted, const QStringList &candidates)
{
    QString how;
    const QString near = nearMiss(wanted, candidates, &how);
    return near.isEmpty() ? QString() : QStringLiteral("。「%1」がそれらしい名前です（%2）").arg(near, how);
}

bool isEmptyRow(const QStringList &row)
{
    return std::all_of(row.cbegin(), row.cend(), [](const QString &f) { return f.isEmpty(); });
}

// `zero` is the zero digit of a set whose ten digits are consecutive code points: u'0' tests ASCII
// digits and u'０' full-width ones.
bool hasDigit(const QString &text, char16_t zero)
{
    return std::any_of(text.cbegin(), text.cend(), [zero](QChar c) { return c.unicode() >= zero && c.unicode() <= zero + 9; });
}

// "0.75" -> "3/4", "1.25" -> "1 1/4": the fraction in halves to sixteenths a decimal stands for,
// or empty.
QString asInchFraction(const QString &decimal)
{
    bool ok = false;
    const double value = decimal.toDouble(&ok);
    if (!ok || value <= 0)
        return {};
    const double whole = std::floor(value);
    // Denominators are tried from 2 upward, so the smallest exact one wins. For 0.75, 0.75×2=1.5
    // fails and 0.75×4=3 gives "3/4". For 1.25, whole is 1 and 0.25×4=1 gives "1 1/4". For 0.1 no
    // denominator fits and the result is empty.
    for (int denominator = 2; denominator <= 16; denominator *= 2) {
        const double numerator = (value - whole) * denominator;
        if (numerator != std::floor(numerator))
            continue;
        const QString fraction = QStringLiteral("%1/%2").arg(qint64(numerator)).arg(denominator);
        return whole > 0 ? QStringLiteral("%1 %2").arg(qint64(whole)).arg(fraction) : fraction;
    }
    return {};
}

const QString readAsText = QStringLiteral("Ａ・Ｂ列を文字列として読み込んでください");

} // namespace

QString changedWhileRead()
{
    return QStringLiteral("読んでいる間にファイルが変わりました。もう一度実行してください");
}

// Without a cursor the in-memory rows are visited and the walk counts as complete. With one, each
// call opens a fresh cursor and stops at fileRows. A shorter read or a failed cursor returns
// false, which checkTable reports as the file changing during the read.
bool SourceTable::forEachRow(const std::function<void(qsizetype, const QStringList &)> &visit) const
{
    if (!openRows) {
        for (qsizetype r = 0; r < rows.size(); ++r)
            visit(r, rows[r]);
        return true;
    }
    const std::unique_ptr<RowCursor> cursor = openRows();
    QStringList row;
    qsizetype r = 0;
    for (; r < fileRows && cursor->next(&row); ++r)
        visit(r, row);
    return r == fileRows && !cursor->failed();
}

QString SourceTable::whereTable() const
{
    return origin == Origin::Csv ? file : QStringLiteral("%1: %2").arg(file, name);
}

QString SourceTable::whereHeader() const
{
    return origin == Origin::Csv ? csvPlace(file, headerLine) : whereTable();
}

// CSV rows map to their file line through `lines`; other tables count rows from 1, so row 0 is "1
// 行目".
QString SourceTable::whereRow(qsizetype row) const
{
    if (origin == Origin::Csv)
        return csvPlace(file, lines.value(row));
    return QStringLiteral("%1: %2 %3 行目").arg(file, name).arg(row + 1);
}

QString SourceTable::whereCell(qsizetype row, qsizetype column) const
{
    if (origin == Origin::Csv)
        return whereRow(row);
    return QStringLiteral("%1: %2.%3 %4 行目").arg(file, name, columns.value(column)).arg(row + 1);
}

// A CSV place names only a line, so the column goes into the message text; database places already
// carry it in whereCell.
QString SourceTable::cellSubject(qsizetype column) const
{
    return origin == Origin::Csv ? QStringLiteral("列「%1」: ").arg(columns.value(column)) : QString();
}

// Returns the first candidate that equals `wanted` only loosely, with its reasons joined by "、".
// An exact match is skipped, and `how` is cleared when nothing is found, so `how` must not be
// null.
QString nearMiss(const QString &wanted, const QStringList &candidates, QString *how)
{
    const QString key = loose(wanted);
    for (const QString &c : candidates) {
        if (c == wanted || loose(c) != key)
            continue;
        QStringList reasons;
        const QString trimmed = c.trimmed();
        if (trimmed != c)
            reasons << QStringLiteral("前後に空白があります");
        const QString composed = trimmed.normalized(QString::NormalizationForm_C);
        if (composed != trimmed)
            reasons << QStringLiteral("濁点などが分かれた形（NFD）です");
        if (composed.toCaseFolded() != wanted.toCaseFolded())
            reasons << QStringLiteral("全角と半角が違います");
        if (composed.normalized(QString::NormalizationForm_KC) != wanted.normalized(QString::NormalizationForm_KC))
            reasons << QStringLiteral("大文字と小文字が違います");
        *how = reasons.join(QStringLiteral("、"));
        return c;
    }
    how->clear();
    return {};
}

// Warns once for each schema table whose name plus `suffix` is not in `found`, and adds a near
// name when one exists.
void checkTableNames(const QStringList &found, const QString &where, const QString &suffix, Diagnostics *d)
{
    for (const QString &wanted : schema::tableNames()) {
        if (found.contains(wanted + suffix))
            continue;
        const QString what = suffix.isEmpty() ? QStringLiteral("テーブル「%1」がありません").arg(wanted)
                                              : QStringLiteral("テーブル「%1」のファイル「%1%2」がありません").arg(wanted, suffix);
        d->warning(where, what + nearMissSentence(wanted + suffix, found));
    }
}

// Columns missing from the header are warned about and left out of the row checks. Number columns
// already listed in numbersChecked are not checked again.
void checkTable(const SourceTable &t, const schema::Table &expected, Diagnostics *d, Severity sizeDamage)
{
    QList<qsizetype> numbers; // indexes of the number columns present
    qsizetype a = -1, b = -1;
    for (const schema::Column &col : expected.columns) {
        const qsizetype at = t.columns.indexOf(col.name);
        if (at < 0) {
            d->warning(t.whereHeader(), QStringLiteral("列「%1」がありません").arg(col.name) + nearMissSentence(col.name, t.columns));
            continue;
        }
        if (col.kind == schema::Kind::Number && !t.numbersChecked.contains(int(at)))
            numbers << at;
        else if (col.name == QStringLiteral("Ａ"))
            a = at;
        else if (col.name == QStringLiteral("Ｂ"))
            b = at;
    }

    // Full-width digits are the data's own choice when the whole column has them; among
    // half-width ones they are a slip.
    qsizetype halfWidth = 0, fullWidth = 0;
    // First pass. A row with both digit widths counts toward each. Column Ａ counts as half-width
    // only when half-width rows are strictly more: 10 against 1 flags the single full-width row,
    // while a tie flags nothing.
    if (a >= 0)
        t.forEachRow([&](qsizetype, const QStringList &row) {
            if (hasDigit(row.value(a), u'0'))
                ++halfWidth;
            if (hasDigit(row.value(a), u'０'))
                ++fullWidth;
        });
    const bool halfWidthA = halfWidth > fullWidth;

    // Per column, only the first listedPerColumn bad values are listed one by one; the rest are
    // totalled after the walk.
    QHash<qsizetype, int> notNumbers;
    bool havePrevious = false;
    double previousKey = 0;
    QString previousSize;
    const bool whole = t.forEachRow([&](qsizetype r, const QStringList &row) {
        if (isEmptyRow(row)) {
            d->warning(t.whereRow(r), QStringLiteral("空の行です（値が一つもありません）"));
            return;
        }
        // Both size columns are checked, but only Ａ is told whether full-width digits are strays.
        for (qsizetype c : {a, b}) {
            if (c < 0)
                continue;
            if (row.value(c).isEmpty()) {
                d->warning(t.whereCell(r, c), t.cellSubject(c) + QStringLiteral("呼び径が空です"));
                continue;
            }
            bool damage = false;
            // `damage` picks the caller's severity for spreadsheet-made shapes; other shape
            // problems stay warnings.
            const QString why = nominalSizeProblem(row.value(c), c == a && halfWidthA, &damage);
            if (!why.isEmpty())
                d->report(damage ? sizeDamage : Severity::Warning, t.whereCell(r, c), t.cellSubject(c) + why);
        }
        for (qsizetype c : std::as_const(numbers)) {
            const QString &v = row.value(c);
            double x;
            if (v.isEmpty() || parseNumber(v, &x))
                continue;
            if (++notNumbers[c] > listedPerColumn)
                continue;
            const QString hint = numberHint(v);
            d->warning(t.whereCell(r, c), t.cellSubject(c) + QStringLiteral("「%1」は数値ではありません").arg(v)
                                              + (hint.isEmpty() ? QString() : QStringLiteral("（%1）").arg(hint)));
        }
        double key;
        // The key comes from Ａ's leading number, otherwise from Ｂ's inch form. A row without a key
        // is neither warned about nor used as the previous one. With Ａ values 15, 20, 10, the
        // third row reports 「10」 after 「20」.
        const QString size = a >= 0 && !row.value(a).isEmpty() ? row.value(a) : row.value(b);
        if (sizeKey(a >= 0 ? row.value(a) : QString(), b >= 0 ? row.value(b) : QString(), &key)) {
            if (havePrevious && key < previousKey)
                d->warning(t.whereRow(r), QStringLiteral("呼び径が昇順になっていません（「%1」が「%2」のあとにあります）").arg(size, previousSize));
            havePrevious = true;
            previousKey = key;
            previousSize = size;
        }
    });
    // An incomplete walk may have skipped rows, so it is an error, not a warning.
    if (!whole)
        d->error(t.whereTable(), changedWhileRead());
    for (auto it = notNumbers.cbegin(); it != notNumbers.cend(); ++it)
        if (it.value() > listedPerColumn)
            d->warning(t.whereHeader(), QStringLiteral("列「%1」には、ほかにも数値でない値が %2 個あります")
                                            .arg(t.columns.value(it.key())).arg(it.value() - listedPerColumn));
}

// The checks run in order: surrounding spaces, date, decimal, general shape, stray full-width
// digits. The first that fails decides the message. Empty text and good sizes return empty.
QString nominalSizeProblem(const QString &text, bool fullWidthStrays, bool *damage)
{
    *damage = true;
    // One size is digits, "n/m" or "n n/m", in ASCII or full-width forms, and several are joined
    // by an x sign, as in "1 1/2x3/4".
    static const QRegularExpression shape(QStringLiteral(
        "^(?:[0-9０-９]+(?:[ 　][0-9０-９]+[/／][0-9０-９]+|[/／][0-9０-９]+)?)"
        "(?:[xX×ｘＸ](?:[0-9０-９]+(?:[ 　][0-9０-９]+[/／][0-9０-９]+|[/／][0-9０-９]+)?))*$"));
    static const QRegularExpression date(QStringLiteral(
        "^(?:[0-9]{1,4}[/.-][0-9]{1,2}[/.-][0-9]{1,4}(?:\\s.*)?|[0-9]{1,4}年.*日|[0-9]{1,2}月[0-9]{1,2}日"
        "|[0-9]{1,2}[-/ ]?(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[a-z]*(?:[-/ ]?[0-9]{2,4})?"
        "|(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[a-z]*[-/ ]?[0-9]{1,4})$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression decimal(QStringLiteral("^[0-9]*\\.[0-9]+$"));
    if (text.isEmpty())
        return {};
    const QString quoted = QStringLiteral("「%1」").arg(text);
    const QString trimmed = text.trimmed();
    if (trimmed != text)
        return quoted + QStringLiteral("の前後に空白があります。表計算ソフトが桁をそろえて付けた可能性があります。空白を消してください");
    // A date needs three parts or a month name, so "3/4" is not taken for one.
    if (date.match(text).hasMatch())
        return quoted + QStringLiteral("は呼び径の形ではありません。表計算ソフトが日付に変えた可能性があります。") + readAsText;
    // "0.75" gets the hint （もとは「3/4」でしょう）.
    if (decimal.match(text).hasMatch()) {
        const QString fraction = asInchFraction(text);
        return quoted + QStringLiteral("は呼び径の形ではありません。表計算ソフトが分数を小数に変えた可能性があります")
               + (fraction.isEmpty() ? QString() : QStringLiteral("（もとは「%1」でしょう）").arg(fraction)) + QStringLiteral("。")
               + readAsText;
    }
    if (!shape.match(text).hasMatch()) {
        *damage = false; // no spreadsheet writes this: the data's own, however odd
        return quoted + QStringLiteral("は呼び径の形（数、n/m、n n/m を x でつないだもの）ではありません");
    }
    if (fullWidthStrays && hasDigit(text, u'０'))
        return quoted + QStringLiteral("に全角の数字があります（ほかの行は半角です）。半角で書いてください");
    return {};
}

// Neither pattern is anchored at the end, so trailing text such as "15A" still gives 15. Ｂ gives
// "1 1/2" → 1.5 and "3/4" → 0.75. A zero denominator yields no key.
bool sizeKey(const QString &a, const QString &b, double *key)
{
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*([0-9]+(?:\\.[0-9]+)?)"));
    // Whole inches, optionally followed by a fraction ("1 1/2"), or a fraction alone ("3/4").
    static const QRegularExpression inches(QStringLiteral("^\\s*([0-9]+)(?:\\s+([0-9]+)/([0-9]+)|/([0-9]+))?"));
    if (const auto m = leadingNumber.match(a); m.hasMatch()) {
        *key = m.captured(1).toDouble();
        return true;
    }
    const auto m = inches.match(b);
    if (!m.hasMatch())
        return false;
    const double whole = m.captured(1).toDouble();
    if (!m.captured(4).isEmpty()) { // "3/4": the first number is the numerator
        const double denominator = m.captured(4).toDouble();
        if (denominator == 0)
            return false;
        *key = whole / denominator;
    } else if (!m.captured(2).isEmpty()) {
        const double denominator = m.captured(3).toDouble();
        if (denominator == 0)
            return false;
        *key = whole + m.captured(2).toDouble() / denominator;
    } else {
        *key = whole;
    }
    return true;
}

} // namespace pipedb
