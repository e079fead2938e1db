// The four pages: the pipe page's schedule selectors, the fitting pages' navigators, and where
// every cell stands against its drawing.
#include "boundcell.h"
#include "drawingbox.h"
#include "fixtures.h"
#include "form1.h"
#include "pagetable.h"
#include "pipepage.h"
#include "schema.h"
#include "tabcontrol.h"
#include "tablenavigator.h"

#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QXmlStreamReader>

using namespace fixtures;

namespace {

// Looks the cell up by object name anywhere under w. A cell that does not exist gives the text
// "<missing>", so a QCOMPARE fails and prints a readable value instead of dereferencing a null
// pointer.
QString cellText(QWidget *w, const QString &name)
{
    auto *cell = w->findChild<BoundCell *>(name);
    return cell ? cell->text() : QStringLiteral("<missing>");
}

// Gives the value the fixtures hold for the pipe table (パイプ) at this row and column. Every
// pipe-page check compares a cell with this, so the page and the test read the same generated
// data.
QString pipeValue(const QList<jet::Table> &tables, int row, const QString &column)
{
    return expected(tables, QStringLiteral("パイプ"), row, column);
}

// The cell-side end of every leader that the drawing marks with the cell it leads to.
QHash<QString, QPointF> leaderEnds(const QString &asset)
{
    // The hash is keyed by the data-cell attribute, so a second line for the same cell replaces
    // the first. A file that cannot be opened gives an empty hash, and then every cell in
    // cellsStandAtTheirLeaders fails with "has no leader".
    QHash<QString, QPointF> ends;
    QFile f(asset);
    if (!f.open(QIODevice::ReadOnly))
        return ends;
    QXmlStreamReader xml(&f);
    while (!xml.atEnd()) {
        // Only start tags of line elements are examined. Their x2,y2 point is taken as the end
        // that touches the cell.
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("line"))
            continue;
        const auto attrs = xml.attributes();
        const QString cell = attrs.value(QLatin1String("data-cell")).toString();
        // A line without data-cell is part of the drawing rather than a leader, so it is skipped.
        if (!cell.isEmpty())
            ends.insert(cell, QPointF(attrs.value(QLatin1String("x2")).toDouble(), attrs.value(QLatin1String("y2")).toDouble()));
    }
    return ends;
}

} // namespace

// Each slot makes its own Form1, inside a WorkDir or through a ShownWindow, so no window or
// navigator state carries from one test to the next.
class TestPages : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test. It replaces the message presenter with one that does nothing, so any
    // message Form1 raises is dropped instead of shown.
    void init() { Form1::setMessagePresenter([](QWidget *, const QString &) {}); }
    void selectorEntries();
    void firstSchedulesAfterStart();
    void choosingScheduleBindsOwnKind_data();
    void choosingScheduleBindsOwnKind();
    void scheduleKeptWhileMoving();
    void missingScheduleColumnShowsCaption();
    void noRowShowsCaptions();
    void fittingCaptionsBeforeAnyRow();
    void elbowMoveRefreshesAllCells();
    void sharedColumnsAgree();
    void teeNavigatorsIndependentAndPagesKeepRows();
    void cellsStandAtTheirLeaders_data();
    void cellsStandAtTheirLeaders();
    void seriesMarksLeftOfCells();
    void pagesBindWhatTheSchemaLists();
};

// Needs no database, only a WorkDir. Each of the three schedule selectors must be named ComboN,
// must not be editable, must list its fixed schedules in order, and must start on its first entry.
void TestPages::selectorEntries()
{
    WorkDir dir;
    Form1 form;
    // The entries are padded to one width, so "Sch  5" lines up under "Sch120". The array is
    // indexed by the selector number minus one.
    const QStringList expectedEntries[3] = {
        {"Sch  5", "Sch 10", "Sch 20", "Sch 40", "Sch 80", "Sch120", "Sch160"},
        {"Sch 10", "Sch 20", "Sch 30", "Sch 40", "Sch 60", "Sch 80"},
        {"Sch 40", "Sch 60", "Sch 80", "Sch100", "Sch120", "Sch140", "Sch160"},
    };
    for (int i = 1; i <= 3; ++i) {
        QComboBox *combo = form.pipePage()->selector(i);
        QCOMPARE(combo->objectName(), QStringLiteral("Combo%1").arg(i));
        QVERIFY(!combo->isEditable());
        QStringList items;
        for (int k = 0; k < combo->count(); ++k)
            items << combo->itemText(k);
        QCOMPARE(items, expectedEntries[i - 1]);
        QCOMPARE(combo->currentIndex(), 0);
    }
}

// Right after start-up on row 0, each kind's cells show the columns of its selector's first entry:
// Sch 5 for Label10, Sch 10 for Label11 and Sch 40 for Label12. Label9 has no selector.
void TestPages::firstSchedulesAfterStart()
{
    const auto tables = pipeTables();
    ShownWindow window(tables);
    QVERIFY(window.written);
    Form1 &form = window.form;
    // Index 3 of each kind reads a _w column. In Label9, index 0 reads SGP_t, index 1 reads
    // SGP_Da, and index 2 reads the shared outside-diameter column Ｄ.
    const struct { const char *cell; const char *column; } expect[] = {
        {"Label10(1)", "SUS304TPS05_Da"}, {"Label10(2)", "SUS304TPS05_t"}, {"Label10(3)", "SUS304TPS05_w"},
        {"Label11(1)", "STPG38S10_Da"}, {"Label11(2)", "STPG38S10_t"}, {"Label11(3)", "STPG38S10_w"},
        {"Label12(1)", "STS38S40_Da"}, {"Label12(2)", "STS38S40_t"}, {"Label12(3)", "STS38S40_w"},
        {"Label9(0)", "SGP_t"}, {"Label9(1)", "SGP_Da"}, {"Label9(3)", "SGP_w"}, {"Label9(2)", "Ｄ"},
    };
    for (const auto &e : expect)
        QCOMPARE(cellText(&form, QLatin1String(e.cell)), pipeValue(tables, 0, QString::fromUtf8(e.column)));
}

// One row per selector. Each row gives the cell array the selector drives, the column prefix, and
// the schedule number behind each entry in entry order.
void TestPages::choosingScheduleBindsOwnKind_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<QString>("cells");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QList<int>>("schedules"); // in the order of the entries
    QTest::newRow("Combo1") << 1 << "Label10" << "SUS304TPS" << QList<int>{5, 10, 20, 40, 80, 120, 160};
    QTest::newRow("Combo2") << 2 << "Label11" << "STPG38S" << QList<int>{10, 20, 30, 40, 60, 80};
    QTest::newRow("Combo3") << 3 << "Label12" << "STS38S" << QList<int>{40, 60, 80, 100, 120, 140, 160};
}

// Every entry shows its own schedule's columns in its own kind's cells, and nothing else changes.
void TestPages::choosingScheduleBindsOwnKind()
{
    QFETCH(int, selector);
    QFETCH(QString, cells);
    QFETCH(QString, prefix);
    QFETCH(QList<int>, schedules);
    const auto tables = pipeTables();
    ShownWindow window(tables);
    QVERIFY(window.written);
    Form1 &form = window.form;
    // Moves to row 1 before choosing, so a value wrongly taken from row 0 would show up as a
    // mismatch.
    form.navigator(1)->MoveNext();
    // Holds indices 0 to 3 of all four arrays, 16 texts in all. They are kept in the same order
    // the comparison loop walks, so its running index k finds each one.
    QStringList before;
    const QStringList all{QStringLiteral("Label9"), QStringLiteral("Label10"), QStringLiteral("Label11"), QStringLiteral("Label12")};
    for (const QString &a : all)
        for (int i = 0; i < 4; ++i)
            before << cellText(&form, QStringLiteral("%1(%2)").arg(a).arg(i));

    QComboBox *combo = form.pipePage()->selector(selector);
    QCOMPARE(combo->count(), schedules.size());
    // From the last entry back, so that the first is chosen anew too.
    for (int entry = combo->count() - 1; entry >= 0; --entry) {
        combo->setCurrentIndex(entry);
        // Changing the schedule must leave the navigator on row 1.
        QCOMPARE(form.navigator(1)->currentRow(), 1);
        // Schedule numbers are padded to two digits. For example, entry 0 of Combo1 gives
        // "SUS304TPS05", while 160 stays "SUS304TPS160". The endings _Da, _t and _w go to indices
        // 1 to 3.
        const QString columns = prefix + QStringLiteral("%1").arg(schedules[entry], 2, 10, QLatin1Char('0'));
        const QStringList endings{QStringLiteral("_Da"), QStringLiteral("_t"), QStringLiteral("_w")};
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(cellText(&form, QStringLiteral("%1(%2)").arg(cells).arg(i)), pipeValue(tables, 1, columns + endings[i - 1]));
        // k follows the order of the before list. Index 0 of the chosen array, which is its
        // outside diameter, and all cells of the other arrays must keep the text they had before.
        int k = 0;
        for (const QString &a : all)
            for (int i = 0; i < 4; ++i, ++k)
                if (a != cells || i == 0)
                    QCOMPARE(cellText(&form, QStringLiteral("%1(%2)").arg(a).arg(i)), before[k]);
    }
}

// A chosen schedule stays bound when the navigator moves. Selector 1 is set to Sch160, then
// MoveLast goes to row 2 of three. Label10 then shows row 2's 160 column, and Label12 still reads
// its first entry, Sch 40.
void TestPages::scheduleKeptWhileMoving()
{
    const auto tables = pipeTables(3);
    ShownWindow window(tables);
    QVERIFY(window.written);
    Form1 &form = window.form;
    QComboBox *combo = form.pipePage()->selector(1);
    combo->setCurrentIndex(combo->findText(QStringLiteral("Sch160")));
    form.navigator(1)->MoveLast();
    QCOMPARE(cellText(&form, QStringLiteral("Label10(2)")), pipeValue(tables, 2, QStringLiteral("SUS304TPS160_t")));
    QCOMPARE(cellText(&form, QStringLiteral("Label12(2)")), pipeValue(tables, 2, QStringLiteral("STS38S40_t")));
    // The four outside-diameter cells read one column.
    for (const char *d : {"Label9(2)", "Label10(0)", "Label11(0)", "Label12(0)"})
        QCOMPARE(cellText(&form, QLatin1String(d)), pipeValue(tables, 2, QStringLiteral("Ｄ")));
}

// STS38S100_t is removed from the fixture. After choosing Sch100, Label12(2) falls back to its
// caption "t", while the same schedule's _Da column still binds to Label12(1).
void TestPages::missingScheduleColumnShowsCaption()
{
    auto tables = pipeTables();
    dropColumn(tables, QStringLiteral("パイプ"), QStringLiteral("STS38S100_t"));
    ShownWindow window(tables);
    QVERIFY(window.written);
    Form1 &form = window.form;
    QComboBox *combo = form.pipePage()->selector(3);
    combo->setCurrentIndex(combo->findText(QStringLiteral("Sch100")));
    QCOMPARE(cellText(&form, QStringLiteral("Label12(2)")), QStringLiteral("t"));
    QCOMPARE(cellText(&form, QStringLiteral("Label12(1)")), pipeValue(tables, 0, QStringLiteral("STS38S100_Da")));
}

// With no database there is no row to show. Every cell shows its caption, and choosing a schedule
// does not change that.
void TestPages::noRowShowsCaptions()
{
    WorkDir dir; // no pipe.mdb at all
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    // Index 3 is the fourth entry of selector 1, Sch 40.
    form.pipePage()->selector(1)->setCurrentIndex(3);
    // Captions in Label9's index order: 0 is t, 1 is Da, 2 is D and 3 is w. This matches the
    // columns each index binds in firstSchedulesAfterStart.
    const QStringList captions{QStringLiteral("t"), QStringLiteral("Da"), QStringLiteral("D"), QStringLiteral("w")};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(cellText(&form, QStringLiteral("Label9(%1)").arg(i)), captions[i]);
    QCOMPARE(cellText(&form, QStringLiteral("Label10(1)")), QStringLiteral("Da"));
    QCOMPARE(cellText(&form, QStringLiteral("Label12(3)")), QStringLiteral("w"));
}

// buildHiddenPages creates the fitting pages' cells without showing them. With no row loaded, each
// cell must already show its caption.
void TestPages::fittingCaptionsBeforeAnyRow()
{
    WorkDir dir;
    Form1 form;
    form.buildHiddenPages();
    // Label15, Label16 and Label17 each have four cells, and all four share one caption.
    const struct { const char *prefix; QStringList captions; } pages[] = {
        {"Label15(", {"D1"}}, {"Label16(", {"D2"}}, {"Label17(", {"H"}},
    };
    for (const auto &p : pages)
        for (int i = 0; i < 4; ++i)
            QCOMPARE(cellText(&form, QLatin1String(p.prefix) + QString::number(i) + QLatin1Char(')')), p.captions.first());
    // Label18 has twelve cells, listed here in index order. Index 9 is a second D.
    const QStringList elbow{"D", "D", "H", "H", "FS", "FS", "K", "P", "U", "D", "FL", "FL"};
    for (int i = 0; i < elbow.size(); ++i)
        QCOMPARE(cellText(&form, QStringLiteral("Label18(%1)").arg(i)), elbow[i]);
    // Label19 has no cell at index 7, which the next check confirms, so the hash leaves that key
    // out.
    const QHash<int, QString> tee{{0, "C"}, {1, "C"}, {2, "D"}, {3, "M"}, {4, "D2"}, {5, "D1"}, {6, "M"}, {8, "C"}, {9, "C"}};
    for (auto it = tee.cbegin(); it != tee.cend(); ++it)
        QCOMPARE(cellText(&form, QStringLiteral("Label19(%1)").arg(it.key())), it.value());
    QVERIFY(!form.findChild<BoundCell *>(QStringLiteral("Label19(7)")));
    // The single cells outside the arrays: Label3, Label5, Label7 and Label14 show A, and Label4,
    // Label6, Label8 and Label13 show B.
    for (const char *a : {"Label3", "Label5", "Label7", "Label14"})
        QCOMPARE(cellText(&form, QLatin1String(a)), QStringLiteral("A"));
    for (const char *b : {"Label4", "Label6", "Label8", "Label13"})
        QCOMPARE(cellText(&form, QLatin1String(b)), QStringLiteral("B"));
}

// Navigator 3 drives the elbow table (エルボ). After one MoveNext to row 1, all twelve Label18 cells
// and Label5 and Label6 must show row 1. Each column is the full-width form of the cell's caption.
void TestPages::elbowMoveRefreshesAllCells()
{
    const auto tables = pipeTables(3);
    ShownWindow window(tables);
    QVERIFY(window.written);
    Form1 &form = window.form;
    form.navigator(3)->MoveNext();
    const QStringList columns{"Ｄ", "Ｄ", "Ｈ", "Ｈ", "ＦＳ", "ＦＳ", "Ｋ", "Ｐ", "Ｕ", "Ｄ", "ＦＬ", "ＦＬ"};
    for (int i = 0; i < columns.size(); ++i)
        QCOMPARE(cellText(&form, QStringLiteral("Label18(%1)").arg(i)), expected(tables, QStringLiteral("エルボ"), 1, columns[i]));
    QCOMPARE(cellText(&form, QStringLiteral("Label5")), expected(tables, QStringLiteral("エルボ"), 1, QStringLiteral("Ａ")));
    QCOMPARE(cellText(&form, QStringLiteral("Label6")), expected(tables, QStringLiteral("エルボ"), 1, QStringLiteral("Ｂ")));
}

// In each of Label15, Label16 and Label17, all four cells read one column. After MoveLast on
// navigator 2 they must hold the same text, which must be non-empty and must not be D1.
void TestPages::sharedColumnsAgree()
{
    ShownWindow window(pipeTables(3));
    QVERIFY(window.written);
    Form1 &form = window.form;
    form.navigator(2)->MoveLast();
    for (const char *array : {"Label15", "Label16", "Label17"}) {
        const QString first = cellText(&form, QLatin1String(array) + QStringLiteral("(0)"));
        QVERIFY(first != QStringLiteral("D1") && !first.isEmpty());
        for (int i = 1; i < 4; ++i)
            QCOMPARE(cellText(&form, QLatin1String(array) + QStringLiteral("(%1)").arg(i)), first);
    }
}

// Navigators 4 (同径チー) and 5 (異径チー) share the Label19 array but move separately. MoveLast on 5 sets
// Label19(5) and Label14 to its row 2, while Label19(2) and Label7 stay on navigator 4's row 0.
void TestPages::teeNavigatorsIndependentAndPagesKeepRows()
{
    const auto tables = pipeTables(3);
    ShownWindow window(tables);
    QVERIFY(window.written);
    Form1 &form = window.form;
    form.navigator(5)->MoveLast();
    QCOMPARE(cellText(&form, QStringLiteral("Label19(5)")), expected(tables, QStringLiteral("異径チー"), 2, QStringLiteral("Ｄ１")));
    QCOMPARE(cellText(&form, QStringLiteral("Label14")), expected(tables, QStringLiteral("異径チー"), 2, QStringLiteral("Ａ")));
    QCOMPARE(cellText(&form, QStringLiteral("Label19(2)")), expected(tables, QStringLiteral("同径チー"), 0, QStringLiteral("Ｄ")));
    QCOMPARE(cellText(&form, QStringLiteral("Label7")), expected(tables, QStringLiteral("同径チー"), 0, QStringLiteral("Ａ")));
    // Moving navigator 4 must leave Label19(8) alone, because that index is bound through
    // navigator 5.
    form.navigator(4)->MoveNext();
    QCOMPARE(cellText(&form, QStringLiteral("Label19(8)")), expected(tables, QStringLiteral("異径チー"), 2, QStringLiteral("Ｃ")));

    form.navigator(3)->MoveNext();
    // Switching tabs back and forth and ending on page 3 must not reset any navigator: 3 stays on
    // row 1, 4 on row 1, and 5 on row 2.
    for (int page : {3, 0, 2, 1, 3})
        form.tabs()->setCurrentIndex(page);
    QCOMPARE(form.navigator(3)->currentRow(), 1);
    QCOMPARE(form.navigator(4)->currentRow(), 1);
    QCOMPARE(form.navigator(5)->currentRow(), 2);
    QCOMPARE(cellText(&form, QStringLiteral("Label18(7)")), expected(tables, QStringLiteral("エルボ"), 1, QStringLiteral("Ｐ")));
}

void TestPages::cellsStandAtTheirLeaders_data()
{
    QTest::addColumn<int>("page");
    // One row per pageTable entry, named by the entry's picture object name.
    for (size_t page = 0; page < pageTable().size(); ++page)
        QTest::newRow(pageTable()[page].picture) << int(page);
}

// Every cell in a drawing stands where the drawing's leader for it ends, and the drawing is one
// the program holds.
void TestPages::cellsStandAtTheirLeaders()
{
    QFETCH(int, page);
    // def.drawing is a resource path. It must start with ":/" and end with ".svg", which the next
    // lines rely on when they strip or replace those parts.
    const PageDef &def = pageTable()[size_t(page)];
    const QString drawing = QString::fromLatin1(def.drawing);
    QVERIFY2(drawing.startsWith(QLatin1String(":/")) && drawing.endsWith(QLatin1String(".svg")), def.drawing);
    // A build without SVG holds the pictures recorded from the drawings.
    QVERIFY2(QFile::exists(drawing) || QFile::exists(drawing.chopped(4) + QStringLiteral(".pic")), def.drawing);
    // The leaders are read from the source tree's copy of the drawing. For example, ":/a/b.svg"
    // becomes PIPE_SOURCE_DIR "/a/b.svg".
    const QString path = QStringLiteral(PIPE_SOURCE_DIR "/") + drawing.mid(2);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    const QHash<QString, QPointF> ends = leaderEnds(path);
    // The w cells sit in their unit rows, the 180° elbow's D on the crown, the tees' sizes in
    // their boxes: none has a line of its own.
    const QSet<QString> withoutLeader{"Label9(3)", "Label10(3)", "Label11(3)", "Label12(3)", "Label18(9)",
                                      "Label7", "Label8", "Label13", "Label14"};
    WorkDir dir;
    Form1 form;
    form.buildHiddenPages();
    // The drawing box is looked up on the tab page with the same index as the pageTable row, by
    // the picture's name. The cells checked are the children of its area.
    auto *box = form.tabs()->page(page)->findChild<DrawingBox *>(QString::fromLatin1(def.picture));
    QVERIFY(box);
    const QList<BoundCell *> cells = box->area()->findChildren<BoundCell *>();
    QVERIFY(!cells.isEmpty());
    for (const BoundCell *cell : cells) {
        const QString name = cell->objectName();
        if (withoutLeader.contains(name))
            continue;
        QVERIFY2(ends.contains(name), qPrintable(name + QStringLiteral(" has no leader in ") + path));
        // Cell geometry is in drawing pixels; a touch within a pixel counts.
        const QRectF r = QRectF(cell->geometry()).adjusted(-1, -1, 1, 1);
        QVERIFY2(r.contains(ends[name]),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 misses its leader end %6,%7")
                                .arg(name).arg(r.x() + 1).arg(r.y() + 1).arg(r.width() - 2).arg(r.height() - 2)
                                .arg(ends[name].x()).arg(ends[name].y())));
    }
}

// Each mark ("L=" or "S=") must end at the left edge of its cell, within about a pixel, and must
// share some height with the cell.
void TestPages::seriesMarksLeftOfCells()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    form.tabs()->setCurrentIndex(2); // texts take their size when first shown
    const struct { const char *mark; const char *text; const char *cell; } pairs[] = {
        {"Label0(24)", "L=", "Label18(11)"}, {"Label0(23)", "L=", "Label18(10)"},
        {"Label0(22)", "S=", "Label18(5)"}, {"Label0(21)", "S=", "Label18(4)"}};
    for (const auto &p : pairs) {
        auto *mark = form.findChild<QLabel *>(QLatin1String(p.mark));
        auto *cell = form.findChild<BoundCell *>(QLatin1String(p.cell));
        QCOMPARE(mark->text(), QString::fromLatin1(p.text));
        const QFontMetrics fm(mark->font());
        // The width of the drawn text, from the label's font, must end no more than one pixel past
        // the cell's x.
        QVERIFY(mark->x() + fm.horizontalAdvance(mark->text()) <= cell->x() + 1);
        // QRect::right() is x + width − 1, so this lets the label's own rectangle reach at most
        // cell x + 1.
        QVERIFY(mark->geometry().right() < cell->x() + 2);
        // A one-pixel-wide strip at the label's x, spanning the cell's height, meets the label
        // only if the two overlap vertically.
        QVERIFY(mark->geometry().intersects(QRect(mark->x(), cell->y(), 1, cell->height())));
    }
}

// The columns the pages bind, every selector choice included, are exactly those that pipe-db
// checks a file against: a column added to a page and not to the list, or the other way round,
// would let a file pass the check and still show symbols.
void TestPages::pagesBindWhatTheSchemaLists()
{
    WorkDir dir;
    Form1 form;
    form.buildHiddenPages();
    QHash<QString, QSet<QString>> bound; // table -> columns
    // Navigators are numbered from 1 in schema order, so navigator n must name schema table n − 1.
    for (int n = 1; n <= schema::tables().size(); ++n) {
        const TableNavigator *nav = form.navigator(n);
        QCOMPARE(nav->tableName(), schema::tableNames().at(n - 1));
        // Every cell is offered to every navigator. A column is recorded only when that navigator
        // binds the cell and the cell's column is not empty.
        for (const BoundCell *cell : form.findChildren<BoundCell *>())
            if (nav->binds(cell) && !nav->columnOf(cell).isEmpty())
                bound[nav->tableName()].insert(nav->columnOf(cell));
    }
    // The loop above saw only each selector's current entry. Stepping every selector through every
    // entry adds the columns the other schedules bind, all under the pipe table.
    for (int i = 1; i <= 3; ++i) {
        QComboBox *combo = form.pipePage()->selector(i);
        for (int k = 0; k < combo->count(); ++k) {
            combo->setCurrentIndex(k);
            for (const BoundCell *cell : form.findChildren<BoundCell *>())
                if (form.navigator(1)->binds(cell))
                    bound[QStringLiteral("パイプ")].insert(form.navigator(1)->columnOf(cell));
        }
    }
    for (const schema::Table &table : schema::tables()) {
        QSet<QString> listed;
        for (const schema::Column &c : table.columns)
            listed.insert(c.name);
        // A column that is bound but not listed, or listed but never bound, makes the sets differ.
        // bound.value gives an empty set for a table no cell binds.
        QCOMPARE(bound.value(table.name), listed);
    }
}

// Form1 is a widget, so the test needs a full QApplication.
QTEST_MAIN(TestPages)
#include "tst_pages.moc"
