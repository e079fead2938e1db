/*
 * Builds, from a page's cells bound to one navigator, the columns of a whole-table view, and
 * serves the navigator's model through them. boundColumns() keeps the page's order of its cells.
 * It heads each column by the words that the names of all its cells share, unless the page
 * supplies the column itself. TableSheetModel looks its columns up in the source by name, and
 * looks them up again after every reset of the source. It wraps headings to narrow lines for
 * display and can copy a block of cells as tab-separated text.
 */
#include "tablesheet.h"
#include "boundcell.h"
#include "copying.h"
#include "dimensiontablemodel.h"
#include "schema.h"
#include "tablenavigator.h"

#include <QSet>

namespace {

// What the names of several cells have in common, word by word: their shared beginning and
// their shared end ("SGP 外径 D" and "STS 外径 D" share "外径 D").
QString sharedMeaning(const QStringList &names)
{
    const QLatin1Char space(' ');
    QList<QStringList> words;
    for (const QString &name : names)
        words << name.split(space, Qt::SkipEmptyParts);
    // Expects at least one name.
    qsizetype shortest = words.first().size();
    for (const QStringList &w : std::as_const(words))
        shortest = std::min(shortest, w.size());
    auto sameAt = [&words](auto wordOf) {
        for (const QStringList &w : std::as_const(words))
            if (wordOf(w) != wordOf(words.first()))
                return false;
        return true;
    };
    qsizetype head = 0, tail = 0;
    // "SGP 外径 D" and "STS 外径 D" give head 0 and tail 2, so the result is "外径 D". Bounding tail by
    // shortest − head keeps the head and tail from overlapping: identical names keep every word,
    // taken by head alone.
    while (head < shortest && sameAt([head](const QStringList &w) { return w[head]; }))
        ++head;
    while (tail < shortest - head && sameAt([tail](const QStringList &w) { return w[w.size() - 1 - tail]; }))
        ++tail;
    QStringList kept = words.first().mid(0, head);
    kept += words.first().mid(words.first().size() - tail);
    return kept.join(space);
}

// A heading on lines of about six full-width characters, so that the columns can stay as narrow as their numbers.
QString wrapped(const QString &heading)
{
    auto width = [](const QString &text) {
        int w = 0;
        for (QChar c : text)
            w += c.unicode() < 0x2e80 || (c.unicode() >= 0xff61 && c.unicode() <= 0xff9f) ? 1 : 2;
        return w;
    };
    // Twelve units make about six full-width characters.
    constexpr int lineWidth = 12;
    // A symbol stays with the word before it, a number with the word it counts ("Sch 40").
    QStringList words;
    for (const QString &word : heading.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!words.isEmpty() && (word.front().isDigit() && words.last().back().isLetter()))
            words.last() += QLatin1Char(' ') + word;
        else
            words << word;
    }
    // The last word always joins the one before it, so it never stands alone on a line.
    if (words.size() > 1) {
        words[words.size() - 2] += QLatin1Char(' ') + words.last();
        words.removeLast();
    }
    QStringList lines;
    for (const QString &word : std::as_const(words)) {
        // Greedy filling: a word joins the line when line + 1 + word ≤ 12. A word wider than 12
        // still takes a line of its own, unbroken.
        if (!lines.isEmpty() && width(lines.last()) + 1 + width(word) <= lineWidth)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines << word;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QList<SheetColumn> boundColumns(const PageParts &page, const TableNavigator *navigator)
{
    QList<SheetColumn> columns;
    QHash<QString, QStringList> namesOf; // the cells that show a column, by their names
    for (const BoundCell *cell : page.cells) {
        // Cells of other navigators are skipped.
        if (!navigator->binds(cell))
            continue;
        if (const auto it = page.sheetColumns.constFind(cell); it != page.sheetColumns.cend()) {
            columns += *it;
            continue;
        }
        const QString column = navigator->columnOf(cell);
        if (column.isEmpty())
            continue;
        // The first cell showing a column fixes the column's place; later cells only add their
        // names.
        if (!namesOf.contains(column))
            columns << SheetColumn{column, {}};
        namesOf[column] << cell->accessibleName();
    }
    // Headings are derived after all the cells have been seen, so each heading uses every name; a
    // heading that was already given is kept.
    for (SheetColumn &c : columns)
        if (c.heading.isEmpty())
            c.heading = sharedMeaning(namesOf.value(c.column));
    return columns;
}

TableSheetModel::TableSheetModel(const TableNavigator *navigator, QList<SheetColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_navigator(navigator), m_source(navigator->model()),
      m_columns(std::move(columns))
{
    const schema::Table *table = schema::table(navigator->tableName());
    for (const SheetColumn &c : std::as_const(m_columns)) {
        const schema::Column *known = table ? table->column(c.column) : nullptr;
        // A column counts as a number unless the schema knows it as a nominal size; an unknown
        // table or column counts as a number and is aligned right.
        m_numbers << !(known && known->kind == schema::Kind::NominalSize);
    }
    mapColumns();
    // The reset is passed on. Column indices are looked up again only once the source has its new
    // table, because the new table may order its columns differently.
    connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this, &TableSheetModel::beginResetModel);
    connect(m_source, &QAbstractItemModel::modelReset, this, [this] {
        mapColumns();
        endResetModel();
    });
}

void TableSheetModel::mapColumns()
{
    m_sourceColumns.clear();
    for (const SheetColumn &c : std::as_const(m_columns))
        m_sourceColumns << m_source->table().columnIndex(c.column);
}

int TableSheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_source->rowCount();
}

int TableSheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TableSheetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const int source = m_sourceColumns[index.column()];
        // A column the file lacks shows an empty text rather than no value.
        if (source < 0)
            return QString(QLatin1String(""));
        return m_source->data(m_source->index(index.row(), source));
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (m_numbers[index.column()] ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant TableSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // The display heading is wrapped; screen readers get it on one line, and the tooltip gives
        // the database column's name.
        return wrapped(m_columns[section].heading);
    case Qt::AccessibleTextRole:
        return m_columns[section].heading;
    case Qt::ToolTipRole:
        return m_columns[section].column;
    default:
        return {};
    }
}

Qt::ItemFlags TableSheetModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

QString TableSheetModel::text(const QList<int> &rows, const QList<int> &columns,
                              const std::function<bool(int, int)> &selected) const
{
    QList<QStringList> lines;
    QStringList heads;
    for (int c : columns)
        heads << QStringLiteral("%1 (%2)").arg(m_columns[c].heading, m_columns[c].column);
    lines << heads;
    for (int r : rows) {
        QStringList values;
        for (int c : columns)
            values << (!selected || selected(r, c) ? data(index(r, c)).toString() : QString());
        lines << values;
    }
    return copying::tabSeparated(lines);
}
