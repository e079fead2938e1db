#include "pipepage.h"
#include "accessibility.h"
#include "boundcell.h"
#include "cellmenu.h"
#include "drawingbox.h"
#include "layout.h"
#include "pagetable.h"
#include "schedulebox.h"
#include "schema.h"
#include "statictext.h"
#include "tablenavigator.h"

#include <QComboBox>
#include <QLabel>

namespace {

// A view in the drawing area of Picture1, twips: its title, its unit row, and its cells in the
// order of the table's columns, D, Da, t, w.
struct ViewDef {
    TextDef title;
    TextDef unitRow;
    CellDef cells[4];
};
const ViewDef views[4] = {
    {{"Label0(0)", "SGP", 420, 180, 540, 285, titlePt},
     {"Label0(4)", "W=          kgf/m", 420, 660, 1605, 225, cellPt},
     {// name          caption column    view      dimension   x     y     w    h
      {"Label9(2)", "D", "Ｄ", "SGP", "外径", 1920, 2520, 735, 285, cellPt},
      {"Label9(1)", "Da", "SGP_Da", "SGP", "内径", 1440, 2160, 735, 285, cellPt},
      {"Label9(0)", "t", "SGP_t", "SGP", "厚さ", 1620, 240, 555, 285, cellPt},
      {"Label9(3)", "w", "SGP_w", "SGP", "単位重量", 765, 600, 645, 285, cellPt}}},
    {{"Label0(1)", "SUS-TP", 3720, 180, 1005, 285, titlePt},
     {"Label0(5)", "W=          kgf/m", 3780, 660, 1605, 225, cellPt},
     {{"Label10(0)", "D", "Ｄ", "SUS-TP", "外径", 4860, 2520, 675, 285, cellPt},
      {"Label10(1)", "Da", "", "SUS-TP", "内径", 4860, 2160, 675, 285, cellPt},
      {"Label10(2)", "t", "", "SUS-TP", "厚さ", 4980, 240, 555, 285, cellPt},
      {"Label10(3)", "w", "", "SUS-TP", "単位重量", 4125, 600, 645, 285, cellPt}}},
    {{"Label0(2)", "STPG", 420, 3120, 705, 285, titlePt},
     {"Label0(6)", "W=          kgf/m", 420, 3600, 1605, 225, cellPt},
     {{"Label11(0)", "D", "Ｄ", "STPG", "外径", 1560, 5460, 675, 285, cellPt},
      {"Label11(1)", "Da", "", "STPG", "内径", 1560, 5100, 675, 285, cellPt},
      {"Label11(2)", "t", "", "STPG", "厚さ", 1620, 3180, 555, 285, cellPt},
      {"Label11(3)", "w", "", "STPG", "単位重量", 765, 3540, 645, 285, cellPt}}},
    {{"Label0(3)", "STS", 3720, 3120, 495, 285, titlePt},
     {"Label0(7)", "W=          kgf/m", 3780, 3600, 1605, 225, cellPt},
     {{"Label12(0)", "D", "Ｄ", "STS", "外径", 4860, 5460, 675, 285, cellPt},
      {"Label12(1)", "Da", "", "STS", "内径", 4860, 5100, 675, 285, cellPt},
      {"Label12(2)", "t", "", "STS", "厚さ", 4980, 3180, 555, 285, cellPt},
      {"Label12(3)", "w", "", "STS", "単位重量", 4125, 3540, 645, 285, cellPt}}},
};
constexpr int wCell = 3;

// On the page, below the drawing box.
const CellDef nominalCells[] = {
    {"Label1", "A", "Ａ", "", "呼び径", 120, 6420, 975, 345, titlePt},
    {"Label2", "B", "Ｂ", "", "呼び径", 1140, 6420, 1095, 345, titlePt},
};

// The selectors in the order of the schema's schedule series, each with the view whose Da, t
// and w cells it binds.
struct SelectorDef {
    const char *name;
    int view;
    int x, y;
};
const SelectorDef selectors[3] = {
    {"Combo1", 1, 3780, 2340},
    {"Combo2", 2, 480, 5280},
    {"Combo3", 3, 3780, 5280},
};
const char *const endings[3] = {"_Da", "_t", "_w"};

// "Sch" and the number right-aligned in three characters.
QString entryText(int schedule)
{
    return QStringLiteral("Sch%1").arg(schedule, 3, 10, QLatin1Char(' '));
}

} // namespace

PipePage::PipePage(QWidget *page, const PageDef &def, DatabaseReader *reader) : QObject(page)
{
    auto *box = new DrawingBox(QString::fromLatin1(def.picture), QString::fromLatin1(def.drawing),
                               twipRect(60, 360, 6735, 6015), page);
    m_data1 = addNavigator(page, reader, {"Data1", "パイプ", "　　　　 パ イ プ", 3780, 6420});
    DrawingArea *area = box->area();
    m_parts = {page, area, {m_data1}, {}, {}, {}};
    for (const CellDef &c : nominalCells)
        m_parts.cells.append(addCell(page, m_data1, c));
    std::array<StaticText *, 4> unitRows;
    for (const ViewDef &v : views)
        m_parts.layers.append(Layered{addText(area, v.title), v.title.z});
    for (size_t i = 0; i < std::size(views); ++i) {
        unitRows[i] = addText(area, views[i].unitRow);
        m_parts.layers.append(Layered{unitRows[i], views[i].unitRow.z});
    }
    std::array<std::array<BoundCell *, 4>, 4> made;
    for (size_t i = 0; i < std::size(views); ++i) {
        for (size_t k = 0; k < 4; ++k) {
            const CellDef &c = views[i].cells[k];
            BoundCell *cell = addCell(area, m_data1, c);
            made[i][k] = cell;
            m_parts.cells.append(cell);
            m_parts.layers.append(Layered{cell, c.z});
        }
    }
    // Each unit row reads "W=", the w cell's value, "kgf/m", with the cell in its blank middle.
    for (size_t i = 0; i < std::size(views); ++i)
        unitRows[i]->keepClearOf(made[i][wCell]->geometry());

    const QList<schema::ScheduleSeries> &series = schema::pipeSchedules();
    Q_ASSERT(series.size() == qsizetype(std::size(selectors)));
    for (int i = 0; i < 3; ++i) {
        const SelectorDef &sd = selectors[i];
        const ViewDef &view = views[sd.view];
        auto *combo = new ScheduleBox(area);
        combo->setObjectName(QString::fromLatin1(sd.name));
        combo->setFont(pageFont(selectorPt));
        combo->setGeometry(twipRect(sd.x, sd.y, 1020, 315));
        m_parts.layers.append(Layered{combo, inFront});
        Selector &selector = m_selectors[i];
        selector.combo = combo;
        for (int k = 0; k < 3; ++k)
            selector.cells[k] = made[sd.view][k + 1];
        // The three look alike; a screen reader tells them apart by the kind they are for, which
        // it takes from a label whose buddy the list is. Orca then says the label in place of
        // the entry, so the label carries the entry too (selectorClick).
        auto *label = new QLabel(area);
        label->setBuddy(combo);
        label->hide();
        selector.label = label;

        // An entry holds the start its three columns share ("SUS304TPS05"). The whole table shows
        // every schedule's columns, listed with the Da cell.
        for (int k = 1; k < 3; ++k)
            m_parts.sheetColumns[selector.cells[k]] = {};
        QList<SheetColumn> &all = m_parts.sheetColumns[selector.cells[0]];
        for (const QString &number : series[i].numbers) {
            const QString prefix = series[i].prefix + number;
            combo->addItem(entryText(number.toInt()), prefix);
            for (int k = 0; k < 3; ++k) {
                const CellDef &cell = view.cells[k + 1];
                const QString heading = QStringList{QString::fromUtf8(cell.view), QStringLiteral("Sch %1").arg(number.toInt()),
                                                    QString::fromUtf8(cell.dimension), QString::fromUtf8(cell.caption)}
                                            .join(QLatin1Char(' '));
                all << SheetColumn{prefix + QLatin1String(endings[k]), heading};
            }
        }
        combo->setCurrentIndex(0);
        selectorClick(i);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, i] { selectorClick(i); });
        connect(combo, &QComboBox::activated, this, [this, i] { speakChoice(i); });
    }
    restack(m_parts.layers);
    installCellMenu(m_parts);
}

PipePage *PipePage::of(const QWidget *page)
{
    return page ? page->findChild<PipePage *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QComboBox *PipePage::selector(int number) const
{
    return number >= 1 && number <= 3 ? m_selectors[number - 1].combo : nullptr;
}

void PipePage::speakChoice(int index)
{
    // Orca says nothing of a choice made in the closed list, nor of the values it changed.
    const Selector &selector = m_selectors[index];
    QStringList words{selector.combo->currentText()};
    for (const BoundCell *cell : selector.cells)
        words << accessibility::spokenCell(cell);
    accessibility::announce(m_parts.page, words.join(QStringLiteral("、")));
}

void PipePage::selectorClick(int index)
{
    const Selector &selector = m_selectors[index];
    selector.label->setText(QString::fromUtf8(views[selectors[index].view].title.text) + QStringLiteral(" のスケジュール ")
                            + selector.combo->currentText());
    if (selector.combo->currentIndex() < 0)
        return;
    const QString prefix = selector.combo->currentData().toString();
    for (int k = 0; k < 3; ++k)
        m_data1->BindColumn(selector.cells[k], prefix + QLatin1String(endings[k]));
}

PageParts createPipePage(QWidget *page, const PageDef &def, DatabaseReader *reader)
{
    return (new PipePage(page, def, reader))->parts();
}
