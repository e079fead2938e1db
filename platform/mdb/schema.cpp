/*
 * Builds once, and then serves, the fixed list of tables and columns expected in pipe.mdb, with
 * lookups by exact name. makeTables() takes パイプ's schedule columns from pipeSchedules(), so the
 * two always agree. tables() keeps the list in a function-local static, so the pointers that
 * table() returns stay valid for the whole run.
 */
#include "schema.h"

namespace schema {
namespace {

// Nominal-size columns come first, then the numbers, each group in the order given.
QList<Column> columns(std::initializer_list<const char16_t *> sizes, std::initializer_list<const char16_t *> numbers)
{
    QList<Column> out;
    for (const char16_t *name : sizes)
        out << Column{QString::fromUtf16(name), Kind::NominalSize};
    for (const char16_t *name : numbers)
        out << Column{QString::fromUtf16(name), Kind::Number};
    return out;
}

QList<Table> makeTables()
{
    // For example, SUS304TPS with "05" adds SUS304TPS05_Da, SUS304TPS05_t and SUS304TPS05_w. The
    // three series, of 7, 6 and 7 numbers, add 60 columns after the six fixed ones.
    Table pipe{QStringLiteral("パイプ"), columns({u"Ａ", u"Ｂ"}, {u"Ｄ", u"SGP_Da", u"SGP_t", u"SGP_w"})};
    for (const ScheduleSeries &series : pipeSchedules())
        for (const QString &number : series.numbers)
            for (const char16_t *ending : {u"_Da", u"_t", u"_w"})
                pipe.columns << Column{series.prefix + number + QString::fromUtf16(ending), Kind::Number};

    return {
        pipe,
        {QStringLiteral("レジューサ"), columns({u"Ａ", u"Ｂ"}, {u"Ｄ１", u"Ｄ２", u"Ｈ"})},
        {QStringLiteral("エルボ"), columns({u"Ａ", u"Ｂ"}, {u"Ｄ", u"Ｈ", u"ＦＬ", u"ＦＳ", u"Ｋ", u"Ｐ", u"Ｕ"})},
        {QStringLiteral("同径チー"), columns({u"Ａ", u"Ｂ"}, {u"Ｃ", u"Ｄ", u"Ｍ"})},
        {QStringLiteral("異径チー"), columns({u"Ａ", u"Ｂ"}, {u"Ｃ", u"Ｄ１", u"Ｄ２", u"Ｍ"})},
    };
}

} // namespace

// Linear search where the first match wins. The pointer points into this Table's own list, or is
// null when no column has that name.
const Column *Table::column(const QString &wanted) const
{
    for (const Column &c : columns)
        if (c.name == wanted)
            return &c;
    return nullptr;
}

const QList<ScheduleSeries> &pipeSchedules()
{
    static const QList<ScheduleSeries> series{
        {QStringLiteral("SUS304TPS"), {QStringLiteral("05"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("40"), QStringLiteral("80"), QStringLiteral("120"), QStringLiteral("160")}},
        {QStringLiteral("STPG38S"), {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("60"), QStringLiteral("80")}},
        {QStringLiteral("STS38S"), {QStringLiteral("40"), QStringLiteral("60"), QStringLiteral("80"), QStringLiteral("100"), QStringLiteral("120"), QStringLiteral("140"), QStringLiteral("160")}},
    };
    return series;
}

const QList<Table> &tables()
{
    // Built on first call.
    static const QList<Table> all = makeTables();
    return all;
}

QStringList tableNames()
{
    QStringList names;
    for (const Table &t : tables())
        names << t.name;
    return names;
}

// Exact, case-sensitive comparison.
const Table *table(const QString &name)
{
    for (const Table &t : tables())
        if (t.name == name)
            return &t;
    return nullptr;
}

} // namespace schema
