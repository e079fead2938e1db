#include "pipepage.h"
#include "accessibility.h"
#include "boundcell.h"
#include "cellmenu.h"
#include "drawingbox.h"
#include "layout.h"
#include "schedulebox.h"
#include "statictext.h"
#include "tablenavigator.h"

#include <QComboBox>
#include <QLabel>
#include <QHash>

#include <algorithm>

namespace {

// In the drawing area of Picture1, twips. Static texts first, then the sixteen cells.
const TextDef texts[] = {
    {"Label0(0)", "SGP", 420, 180, 540, 285, titlePt},
    {"Label0(1)", "SUS-TP", 3720, 180, 1005, 285, titlePt},
    {"Label0(2)", "STPG", 420, 3120, 705, 285, titlePt},
    {"Label0(3)", "STS", 3720, 3120, 495, 285, titlePt},
    {"Label0(4)", "W=          kgf/m", 420, 660, 1605, 225, cellPt},
    {"Label0(5)", "W=          kgf/m", 3780, 660, 1605, 225, cellPt},
    {"Label0(6)", "W=          kgf/m", 420, 3600, 1605, 225, cellPt},
    {"Label0(7)", "W=          kgf/m", 3780, 3600, 1605, 225, cellPt},
};

// Each view in the order of the table's columns: D, Da, t, w.
const CellDef cells[] = {
    // name          caption column    view      dimension   x     y     w    h
    {"Label9(2)", "D", "Ｄ", "SGP", "外径", 1920, 2520, 735, 285, cellPt},
    {"Label9(1)", "Da", "SGP_Da", "SGP", "内径", 1440, 2160, 735, 285, cellPt},
    {"Label9(0)", "t", "SGP_t", "SGP", "厚さ", 1620, 240, 555, 285, cellPt},
    {"Label9(3)", "w", "SGP_w", "SGP", "単位重量", 765, 600, 645, 285, cellPt},
    {"Label10(0)", "D", "Ｄ", "SUS-TP", "外径", 4860, 2520, 675, 285, cellPt},
    {"Label10(1)", "Da", "", "SUS-TP", "内径", 4860, 2160, 675, 285, cellPt},
    {"Label10(2)", "t", "", "SUS-TP", "厚さ", 4980, 240, 555, 285, cellPt},
    {"Label10(3)", "w", "", "SUS-TP", "単位重量", 4125, 600, 645, 285, cellPt},
    {"Label11(0)", "D", "Ｄ", "STPG", "外径", 1560, 5460, 675, 285, cellPt},
    {"Label11(1)", "Da", "", "STPG", "内径", 1560, 5100, 675, 285, cellPt},
    {"Label11(2)", "t", "", "STPG", "厚さ", 1620, 3180, 555, 285, cellPt},
    {"Label11(3)", "w", "", "STPG", "単位重量", 765, 3540, 645, 285, cellPt},
    {"Label12(0)", "D", "Ｄ", "STS", "外径", 4860, 5460, 675, 285, cellPt},
    {"Label12(1)", "Da", "", "STS", "内径", 4860, 5100, 675, 285, cellPt},
    {"Label12(2)", "t", "", "STS", "厚さ", 4980, 3180, 555, 285, cellPt},
    {"Label12(3)", "w", "", "STS", "単位重量", 4125, 3540, 645, 285, cellPt},
};

const std::pair<const char *, const char *> unitRows[] = {
    {"Label0(4)", "Label9(3)"}, {"Label0(5)", "Label10(3)"}, {"Label0(6)", "Label11(3)"}, {"Label0(7)", "Label12(3)"},
};

// On the page, below the drawing box.
const CellDef nominalCells[] = {
    {"Label1", "A", "Ａ", "", "呼び径", 120, 6420, 975, 345, titlePt},
    {"Label2", "B", "Ｂ", "", "呼び径", 1140, 6420, 1095, 345, titlePt},
};

// The selectors, their kind's column prefix and schedules, and the cells they bind (Da, t, w).
struct SelectorDef {
    const char *name;
    const char *kind; // the view's title
    const char *prefix;
    std::initializer_list<int> schedules;
    int x, y;
    const char *cells[3];
};
const SelectorDef selectors[3] = {
    {"Combo1", "SUS-TP", "SUS304TPS", {5, 10, 20, 40, 80, 120, 160}, 3780, 2340, {"Label10(1)", "Label10(2)", "Label10(3)"}},
    {"Combo2", "STPG", "STPG38S", {10, 20, 30, 40, 60, 80}, 480, 5280, {"Label11(1)", "Label11(2)", "Label11(3)"}},
    {"Combo3", "STS", "STS38S", {40, 60, 80, 100, 120, 140, 160}, 3780, 5280, {"Label12(1)", "Label12(2)", "Label12(3)"}},
};
const char *const endings[3] = {"_Da", "_t", "_w"};

} // namespace

PipePage::PipePage(DatabaseReader *reader, QWidget *parent)
    : QWidget(parent),
      m_picture1(new DrawingBox(QStringLiteral("Picture1"), QStringLiteral(":/assets/pipe.svg"),
                                twipRect(60, 360, 6735, 6015), this)),
      m_data1(addNavigator(this, reader, {"Data1", "パイプ", "　　　　 パ イ プ", 3780, 6420}))
{
    DrawingArea *area = m_picture1->area();
    m_parts = {this, area, {m_data1}, {}, {}};
    QHash<QString, QWidget *> made;
    for (const CellDef &c : nominalCells)
        m_parts.cells.append(addCell(this, m_data1, c));
    for (const TextDef &t : texts) {
        StaticText *text = addText(area, t);
        made.insert(text->objectName(), text);
        m_parts.layers.append(Layered{text, t.z});
    }
    for (const CellDef &c : cells) {
        BoundCell *cell = addCell(area, m_data1, c);
        made.insert(cell->objectName(), cell);
        m_parts.cells.append(cell);
        m_parts.layers.append(Layered{cell, c.z});
    }
    // Each unit row reads "W=", the w cell's value, "kgf/m", with the cell in its blank middle.
    for (const auto &[row, cell] : unitRows)
        static_cast<StaticText *>(made.value(QLatin1String(row)))->keepClearOf(made.value(QLatin1String(cell))->geometry());

    for (int i = 0; i < 3; ++i) {
        const SelectorDef &def = selectors[i];
        auto *combo = new ScheduleBox(area);
        combo->setObjectName(QString::fromLatin1(def.name));
        combo->setFont(pageFont(selectorPt));
        combo->setGeometry(twipRect(def.x, def.y, 1020, 315));
        m_parts.layers.append(Layered{combo, inFront});
        m_selectors[i].combo = combo;
        for (int k = 0; k < 3; ++k)
            m_selectors[i].cells[k] = static_cast<BoundCell *>(made.value(QString::fromLatin1(def.cells[k])));
        // The three look alike; a screen reader tells them apart by the kind they are for, which
        // it takes from a label whose buddy the list is. Orca then says the label in place of
        // the entry, so the label carries the entry too (selectorClick).
        auto *label = new QLabel(area);
        label->setBuddy(combo);
        label->hide();
        m_selectors[i].label = label;
        connect(combo, &QComboBox::currentIndexChanged, this, [this, i] { selectorClick(i + 1); });
        connect(combo, &QComboBox::activated, this, [this, i] { speakChoice(i); });
    }
    restack(m_parts.layers);
    installCellMenu(m_parts);
}

QComboBox *PipePage::selector(int number) const
{
    return number >= 1 && number <= 3 ? m_selectors[number - 1].combo : nullptr;
}

QList<SheetColumn> PipePage::sheetColumns() const
{
    QHash<const BoundCell *, QList<SheetColumn>> instead;
    for (int i = 0; i < 3; ++i) {
        const SelectorDef &def = selectors[i];
        QList<SheetColumn> &all = instead[m_selectors[i].cells[0]];
        for (int k = 1; k < 3; ++k)
            instead[m_selectors[i].cells[k]] = {};
        for (int schedule : def.schedules) {
            for (int k = 0; k < 3; ++k) {
                const QString name = m_selectors[i].cells[k]->objectName();
                const CellDef &cell = *std::find_if(std::begin(cells), std::end(cells), [&name](const CellDef &c) {
                    return name == QLatin1String(c.name);
                });
                const QString heading = QStringList{QString::fromUtf8(cell.view), QStringLiteral("Sch %1").arg(schedule),
                                                    QString::fromUtf8(cell.dimension), QString::fromUtf8(cell.caption)}
                                            .join(QLatin1Char(' '));
                all << SheetColumn{columnName(QString::fromLatin1(def.prefix), schedule, QString::fromLatin1(endings[k])),
                                   heading};
            }
        }
    }
    return boundColumns(m_parts, m_data1, instead);
}

QString PipePage::entryText(int schedule)
{
    return QStringLiteral("Sch%1").arg(schedule, 3, 10, QLatin1Char(' '));
}

QString PipePage::columnName(const QString &prefix, int schedule, const QString &ending)
{
    return prefix + QStringLiteral("%1").arg(schedule, 2, 10, QLatin1Char('0')) + ending;
}

void PipePage::fillSelectors()
{
    for (int i = 0; i < 3; ++i) {
        QComboBox *combo = m_selectors[i].combo;
        {
            const QSignalBlocker quiet(combo);
            for (int schedule : selectors[i].schedules)
                combo->addItem(entryText(schedule));
            combo->setCurrentIndex(0);
        }
        selectorClick(i + 1);
    }
}

void PipePage::speakChoice(int index)
{
    // Orca says nothing of a choice made in the closed list, nor of the values it changed.
    const Selector &selector = m_selectors[index];
    QStringList words{selector.combo->currentText()};
    for (const BoundCell *cell : selector.cells)
        words << accessibility::spokenCell(cell);
    accessibility::announce(this, words.join(QStringLiteral("、")));
}

void PipePage::selectorClick(int number)
{
    const SelectorDef &def = selectors[number - 1];
    const Selector &selector = m_selectors[number - 1];
    const QString text = selector.combo->currentText();
    selector.label->setText(QString::fromUtf8(def.kind) + QStringLiteral(" のスケジュール ") + text);
    for (int schedule : def.schedules) {
        if (entryText(schedule) != text)
            continue;
        for (int k = 0; k < 3; ++k)
            m_data1->BindColumn(selector.cells[k], columnName(QString::fromLatin1(def.prefix), schedule,
                                                              QString::fromLatin1(endings[k])));
        return;
    }
}
