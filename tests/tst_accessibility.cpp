// What a screen reader is told: every cell's name and value, the navigator buttons' names, and
// nothing of the hidden quit button and the hover regions; no tooltips anywhere. What it is told
// without the focus moving: every step, schedule choice, copy and always-on-top change, once, as
// a notification (what Orca 43 speaks wherever the focus is). And the keyboard user's cells.
#include "boundcell.h"
#include "fixtures.h"
#include "form1.h"
#include "pagetable.h"
#include "hintregion.h"
#include "keyboard.h"
#include "tabcontrol.h"
#include "tablenavigator.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace fixtures;

namespace {

// Each cell of the four pages and what it means: the view of the drawing it stands in, the
// dimension as the column tables describe it, and its symbol.
const struct {
    const char *cell;
    const char *name;
} spoken[] = {
    {"Label1", "呼び径 A"},
    {"Label2", "呼び径 B"},
    {"Label9(2)", "SGP 外径 D"},
    {"Label9(1)", "SGP 内径 Da"},
    {"Label9(0)", "SGP 厚さ t"},
    {"Label9(3)", "SGP 単位重量 w"},
    {"Label10(0)", "SUS-TP 外径 D"},
    {"Label10(1)", "SUS-TP 内径 Da"},
    {"Label10(2)", "SUS-TP 厚さ t"},
    {"Label10(3)", "SUS-TP 単位重量 w"},
    {"Label11(0)", "STPG 外径 D"},
    {"Label11(1)", "STPG 内径 Da"},
    {"Label11(2)", "STPG 厚さ t"},
    {"Label11(3)", "STPG 単位重量 w"},
    {"Label12(0)", "STS 外径 D"},
    {"Label12(1)", "STS 内径 Da"},
    {"Label12(2)", "STS 厚さ t"},
    {"Label12(3)", "STS 単位重量 w"},
    {"Label3", "呼び径 A"},
    {"Label4", "呼び径 B"},
    {"Label15(0)", "レジューサ 同心1形 大径側外径 D1"},
    {"Label16(0)", "レジューサ 同心1形 小径側外径 D2"},
    {"Label17(0)", "レジューサ 同心1形 端面間の長さ H"},
    {"Label15(1)", "レジューサ 同心2形 大径側外径 D1"},
    {"Label16(1)", "レジューサ 同心2形 小径側外径 D2"},
    {"Label17(1)", "レジューサ 同心2形 端面間の長さ H"},
    {"Label15(2)", "レジューサ 偏芯1形 大径側外径 D1"},
    {"Label16(2)", "レジューサ 偏芯1形 小径側外径 D2"},
    {"Label17(2)", "レジューサ 偏芯1形 端面間の長さ H"},
    {"Label15(3)", "レジューサ 偏芯2形 大径側外径 D1"},
    {"Label16(3)", "レジューサ 偏芯2形 小径側外径 D2"},
    {"Label17(3)", "レジューサ 偏芯2形 端面間の長さ H"},
    {"Label5", "呼び径 A"},
    {"Label6", "呼び径 B"},
    {"Label18(0)", "エルボ 45° 外径 D"},
    {"Label18(2)", "エルボ 45° 中心から端面 H"},
    {"Label18(3)", "エルボ 45° 中心から端面 H"},
    {"Label18(1)", "エルボ 90° 外径 D"},
    {"Label18(11)", "エルボ 90° ロング 中心から端面 FL"},
    {"Label18(10)", "エルボ 90° ロング 中心から端面 FL"},
    {"Label18(5)", "エルボ 90° ショート 中心から端面 FS"},
    {"Label18(4)", "エルボ 90° ショート 中心から端面 FS"},
    {"Label18(9)", "エルボ 180° 外径 D"},
    {"Label18(6)", "エルボ 180° 端面から背まで K"},
    {"Label18(7)", "エルボ 180° 中心間距離 P"},
    {"Label18(8)", "エルボ 180° 端面の段差 U"},
    {"Label7", "同径チー 呼び径 A"},
    {"Label8", "同径チー 呼び径 B"},
    {"Label19(0)", "同径チー 中心から端面 C"},
    {"Label19(1)", "同径チー 中心から端面 C"},
    {"Label19(2)", "同径チー 外径 D"},
    {"Label19(3)", "同径チー 中心から枝端面 M"},
    {"Label14", "異径チー 呼び径 A"},
    {"Label13", "異径チー 呼び径 B"},
    {"Label19(8)", "異径チー 中心から端面 C"},
    {"Label19(9)", "異径チー 中心から端面 C"},
    {"Label19(5)", "異径チー 主管外径 D1"},
    {"Label19(4)", "異径チー 枝管外径 D2"},
    {"Label19(6)", "異径チー 中心から枝端面 M"},
};

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The notifications shown while it lives, as a screen reader hears them: each showing of a widget
// whose role is a notification is an announcement of its name. (Qt sends no accessibility events
// on the offscreen platform; a shown widget is what makes them.)
class Spoken : public QObject
{
public:
    Spoken() { qApp->installEventFilter(this); }
    QStringList said() const { return m_said; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(watched);
            if (iface && iface->role() == QAccessible::Notification)
                m_said << iface->text(QAccessible::Name);
        }
        return false;
    }

private:
    QStringList m_said;
};

// The size a navigator of the fixture stands on, as it is spoken: "A0-2A B0-2B".
QString size(int table, int row)
{
    return QStringLiteral("A%1-%2A B%1-%2B").arg(table).arg(row + 1);
}

enum class Step { Key, Button, Typing };

// The window on its tables, read and in front, so that keys reach it.
bool readyInFront(ShownWindow &window)
{
    return window.written && waitReady(window.form) && QTest::qWaitForWindowActive(&window.form);
}

} // namespace

Q_DECLARE_METATYPE(Step)

class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void init() { Form1::setMessagePresenter([](QWidget *, const QString &) {}); }
    // First: its first row is the first cell this process builds, which Qt describes before
    // anything of ours runs.
    void cellNames_data();
    void cellNames();
    void everyCellIsNamed();
    void navigatorButtons();
    void hiddenControlsNotAnnounced();
    void tabsAndSelectorsKeepTheirNames();
    void noTooltips();
    void stepsSpokenOnce_data();
    void stepsSpokenOnce();
    void stepOnACellSaysItsValue();
    void scheduleChoiceSpoken_data();
    void scheduleChoiceSpoken();
    void cellsByKeyboard();
    void cellMenuByKeyboard_data();
    void cellMenuByKeyboard();
    void copyKeysConfirmed();
    void alwaysOnTopSpoken();
};

void TestAccessibility::everyCellIsNamed()
{
    WorkDir dir;
    Form1 form;
    form.buildHiddenPages();
    QStringList listed;
    for (const auto &s : spoken)
        listed << QString::fromLatin1(s.cell);
    QStringList cells;
    for (const BoundCell *cell : form.findChildren<BoundCell *>())
        cells << cell->objectName();
    listed.sort();
    cells.sort();
    QCOMPARE(cells, listed);
}

void TestAccessibility::cellNames_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("name");
    for (const auto &s : spoken)
        QTest::newRow(s.cell) << QString::fromLatin1(s.cell) << QString::fromUtf8(s.name);
}

// The name says what a cell is and the value it shows, which Orca reads from the name alone; its
// value and its text are what it shows, also its caption. An empty cell or one that shows its
// caption is named by its meaning alone.
void TestAccessibility::cellNames()
{
    QFETCH(QString, cell);
    QFETCH(QString, name);
    const auto tables = pipeTables(3);
    ShownWindow window(tables);
    QVERIFY(window.written);
    Form1 &form = window.form;
    auto *c = form.findChild<BoundCell *>(cell);
    QVERIFY(c);
    QAccessibleInterface *iface = accessible(c);
    QVERIFY(iface);
    const QString value = c->text();
    QVERIFY(value != c->caption());
    QCOMPARE(iface->text(QAccessible::Name), name + QLatin1Char(' ') + value);
    QCOMPARE(iface->role(), QAccessible::StaticText);
    QVERIFY(iface->state().readOnly);
    QVERIFY(iface->state().focusable);
    for (const QString &shown : {value, c->caption()}) {
        c->setText(shown);
        QCOMPARE(iface->text(QAccessible::Value), shown);
        QAccessibleTextInterface *text = iface->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), int(shown.size()));
        QCOMPARE(text->text(0, text->characterCount()), shown);
    }
    QCOMPARE(iface->text(QAccessible::Name), name);
    c->setText(QString());
    QCOMPARE(iface->text(QAccessible::Name), name);
}

void TestAccessibility::navigatorButtons()
{
    WorkDir dir;
    Form1 form;
    form.buildHiddenPages();
    const char *const tables[] = {"パイプ", "レジューサ", "エルボ", "同径チー", "異径チー"};
    const struct { const char *button; const char *word; } buttons[] = {
        {"first", "先頭"}, {"previous", "前"}, {"next", "次"}, {"last", "最後"}};
    for (int n = 1; n <= 5; ++n) {
        for (const auto &b : buttons) {
            auto *button = form.navigator(n)->findChild<QToolButton *>(QString::fromLatin1(b.button));
            QVERIFY(button);
            QCOMPARE(accessible(button)->text(QAccessible::Name),
                     QString::fromUtf8(b.word) + QLatin1Char(' ') + QString::fromUtf8(tables[n - 1]));
            QCOMPARE(accessible(button)->role(), QAccessible::Button);
        }
    }
}

void TestAccessibility::hiddenControlsNotAnnounced()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QList<QWidget *> hidden{form.findChild<QPushButton *>(QStringLiteral("Command1"))};
    for (HintRegion *region : form.findChildren<HintRegion *>())
        hidden << region;
    QCOMPARE(hidden.size(), 14);
    for (int page = 0; page < int(pageTable().size()); ++page) {
        form.tabs()->setCurrentIndex(page);
        for (QWidget *w : std::as_const(hidden)) {
            QAccessibleInterface *iface = accessible(w);
            QVERIFY2(iface, qPrintable(w->objectName()));
            QVERIFY2(iface->state().invisible, qPrintable(w->objectName()));
            QVERIFY(!iface->state().focusable);
            QVERIFY(!iface->actionInterface() || iface->actionInterface()->actionNames().isEmpty());
        }
        // The cells among them are still there to be read.
        auto *cell = form.tabs()->page(page)->findChild<BoundCell *>();
        QVERIFY(!accessible(cell)->state().invisible);
    }
}

// Turning to a page says the sizes it shows (with the table's name on the tee page), also at
// the start; a selector is named by the kind it is for and its entry.
void TestAccessibility::tabsAndSelectorsKeepTheirNames()
{
    ShownWindow window(pipeTables(3));
    QVERIFY(window.written);
    Form1 &form = window.form;
    QVERIFY(waitReady(form));
    QAccessibleInterface *bar = accessible(form.tabs()->tabBar());
    auto tabNames = [bar] {
        QStringList tabs;
        for (int i = 0; i < bar->childCount(); ++i)
            if (bar->child(i)->role() == QAccessible::PageTab)
                tabs << bar->child(i)->text(QAccessible::Name);
        return tabs;
    };
    QCOMPARE(tabNames(), (QStringList{QStringLiteral("パイプ ") + size(0, 0), QStringLiteral("レジューサ ") + size(1, 0),
                                      QStringLiteral("エルボ ") + size(2, 0),
                                      QStringLiteral("チー・異径チー 同径チー ") + size(3, 0)
                                          + QStringLiteral(" 異径チー ") + size(4, 0)}));
    QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("パイプ ") + size(0, 0));
    form.navigator(5)->MoveLast();
    QCOMPARE(tabNames().last(), QStringLiteral("チー・異径チー 同径チー ") + size(3, 0) + QStringLiteral(" 異径チー ") + size(4, 2));
    QCOMPARE(tabNames().first(), QStringLiteral("パイプ ") + size(0, 0));

    const QStringList entries{QStringLiteral("Sch  5"), QStringLiteral("Sch 10"), QStringLiteral("Sch 40")};
    const QStringList kinds{QStringLiteral("SUS-TP"), QStringLiteral("STPG"), QStringLiteral("STS")};
    for (int i = 0; i < 3; ++i) {
        auto *selector = form.findChild<QComboBox *>(QStringLiteral("Combo%1").arg(i + 1));
        QAccessibleInterface *combo = accessible(selector);
        QCOMPARE(combo->role(), QAccessible::ComboBox);
        QCOMPARE(combo->text(QAccessible::Value), entries[i]);
        const auto labels = combo->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name), kinds[i] + QStringLiteral(" のスケジュール ") + entries[i]);
    }
}

// The status bar is the only hover text: nothing in the window shows a tooltip.
void TestAccessibility::noTooltips()
{
    ShownWindow window(pipeTables(3));
    QVERIFY(window.written);
    Form1 &form = window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (int page = 0; page < int(pageTable().size()); ++page) {
        form.tabs()->setCurrentIndex(page);
        const QList<QWidget *> widgets = form.findChildren<QWidget *>();
        for (QWidget *w : widgets) {
            if (!w->isVisible())
                continue;
            QCOMPARE(w->toolTip(), QString());
            const QPoint middle = w->rect().center();
            QHelpEvent help(QEvent::ToolTip, middle, w->mapToGlobal(middle));
            QApplication::sendEvent(w, &help);
            QVERIFY2(!QToolTip::isVisible(), qPrintable(w->objectName()));
        }
    }
}

void TestAccessibility::stepsSpokenOnce_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("what"); // the key or the button, or the text typed
    QTest::addColumn<int>("navigator");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("table"); // said before the size where the page has two
    QTest::newRow("Page Down") << 0 << Step::Key << "PgDown" << 1 << 0 << 1 << "";
    QTest::newRow("Page Up") << 1 << Step::Key << "PgUp" << 2 << 2 << 1 << "";
    QTest::newRow("Ctrl+End") << 2 << Step::Key << "Ctrl+End" << 3 << 0 << 2 << "";
    QTest::newRow("Ctrl+Home") << 0 << Step::Key << "Ctrl+Home" << 1 << 2 << 0 << "";
    QTest::newRow("equal tee") << 3 << Step::Key << "PgDown" << 4 << 0 << 1 << "同径チー ";
    QTest::newRow("reducing tee") << 3 << Step::Key << "Shift+PgDown" << 5 << 0 << 1 << "異径チー ";
    QTest::newRow("at the end: nothing moves") << 0 << Step::Key << "PgDown" << 1 << 2 << 2 << "";
    QTest::newRow("next button") << 1 << Step::Button << "next" << 2 << 0 << 1 << "";
    QTest::newRow("last button") << 3 << Step::Button << "last" << 5 << 0 << 2 << "異径チー ";
    QTest::newRow("first button on the first row") << 2 << Step::Button << "first" << 3 << 0 << 0 << "";
    QTest::newRow("typing") << 0 << Step::Typing << "a0-3" << 1 << 0 << 2 << "";
}

// Each step that moves a navigator is spoken once with the new size; one that moves nothing is
// not spoken.
void TestAccessibility::stepsSpokenOnce()
{
    QFETCH(int, page);
    QFETCH(Step, step);
    QFETCH(QString, what);
    QFETCH(int, navigator);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, table);
    ShownWindow window(pipeTables(3));
    QVERIFY(readyInFront(window));
    Form1 &form = window.form;
    form.tabs()->setCurrentIndex(page);
    form.tabs()->tabBar()->setFocus();
    TableNavigator *nav = form.navigator(navigator);
    nav->moveTo(from);
    Spoken spoken;
    switch (step) {
    case Step::Key:
        QTest::keySequence(form.tabs()->tabBar(), QKeySequence(what));
        break;
    case Step::Button:
        QTest::mouseClick(nav->findChild<QToolButton *>(what), Qt::LeftButton);
        break;
    case Step::Typing:
        QTest::keyClicks(form.tabs()->tabBar(), what);
        break;
    }
    QCOMPARE(nav->currentRow(), to);
    const QStringList expected = from == to ? QStringList() : QStringList{table + size(navigator - 1, to)};
    if (step == Step::Typing) // once the typing has settled
        QTRY_COMPARE(spoken.said(), expected);
    QTest::qWait(Keyboard::typingSettleMs + 100);
    QCOMPARE(spoken.said(), expected);
}

// Standing on a cell, a step says the cell's new value after the size.
void TestAccessibility::stepOnACellSaysItsValue()
{
    ShownWindow window(pipeTables(3));
    QVERIFY(readyInFront(window));
    Form1 &form = window.form;
    form.tabs()->setCurrentIndex(3);
    auto *cell = form.findChild<BoundCell *>(QStringLiteral("Label19(5)")); // 異径チー 主管外径 D1
    cell->setFocus();
    Spoken spoken;
    QTest::keyClick(cell, Qt::Key_PageDown); // the equal tee: not this cell's
    QTest::keyClick(cell, Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(spoken.said(), (QStringList{QStringLiteral("同径チー ") + size(3, 1),
                                         QStringLiteral("異径チー ") + size(4, 1) + QStringLiteral(" 異径チー 主管外径 D1 ")
                                             + expected(window.tables, QStringLiteral("異径チー"), 1, QStringLiteral("Ｄ１"))}));
}

void TestAccessibility::scheduleChoiceSpoken_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("entry");  // after Down
    QTest::addColumn<QString>("prefix"); // of its columns
    QTest::newRow("Combo1") << 1 << "SUS-TP" << "Sch 10" << "SUS304TPS10";
    QTest::newRow("Combo2") << 2 << "STPG" << "Sch 20" << "STPG38S20";
    QTest::newRow("Combo3") << 3 << "STS" << "Sch 60" << "STS38S60";
}

// A choice made with Down in the closed list says the schedule and the three values it changed;
// the selector's label follows the choice.
void TestAccessibility::scheduleChoiceSpoken()
{
    QFETCH(int, selector);
    QFETCH(QString, kind);
    QFETCH(QString, entry);
    QFETCH(QString, prefix);
    ShownWindow window(pipeTables(3));
    QVERIFY(readyInFront(window));
    Form1 &form = window.form;
    form.navigator(1)->moveTo(1);
    auto *combo = form.findChild<QComboBox *>(QStringLiteral("Combo%1").arg(selector));
    combo->setFocus();
    Spoken spoken;
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentText(), entry);
    QStringList words{entry};
    const char *const dimensions[][2] = {{"内径 Da", "_Da"}, {"厚さ t", "_t"}, {"単位重量 w", "_w"}};
    for (const auto &d : dimensions)
        words << kind + QLatin1Char(' ') + QString::fromUtf8(d[0]) + QLatin1Char(' ')
                     + expected(window.tables, QStringLiteral("パイプ"), 1, prefix + QLatin1String(d[1]));
    QCOMPARE(spoken.said(), QStringList{words.join(QStringLiteral("、"))});
    QCOMPARE(accessible(combo)->relations(QAccessible::Label).first().first->text(QAccessible::Name),
             kind + QStringLiteral(" のスケジュール ") + entry);
}

// Down on the tab strip stands on the page's first cell; the arrows go from cell to cell in the
// order a copied size lists them, Home and End to the ends, never past them; the keypad's
// arrows are left alone. The cell stood on is marked; Tab still never stops on a cell.
void TestAccessibility::cellsByKeyboard()
{
    ShownWindow window(pipeTables(3));
    QVERIFY(readyInFront(window));
    Form1 &form = window.form;
    QTabBar *tabs = form.tabs()->tabBar();
    tabs->setFocus();
    auto focused = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    const QImage unmarked = form.findChild<BoundCell *>(QStringLiteral("Label1"))->grab().toImage();
    QTest::keyClick(tabs, Qt::Key_Down);
    QCOMPARE(focused(), QStringLiteral("Label1"));
    QVERIFY(QApplication::focusWidget()->grab().toImage() != unmarked);
    QVERIFY(accessible(QApplication::focusWidget())->state().focused);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char *then;
    } walk[] = {
        {Qt::Key_Up, {}, "Label1"},   {Qt::Key_Right, {}, "Label2"}, {Qt::Key_Down, {}, "Label9(2)"},
        {Qt::Key_Left, {}, "Label2"}, {Qt::Key_End, {}, "Label12(3)"}, {Qt::Key_Down, {}, "Label12(3)"},
        {Qt::Key_Left, Qt::KeypadModifier, "Label12(3)"}, {Qt::Key_Home, {}, "Label1"},
    };
    for (const auto &w : walk) {
        QTest::keyClick(QApplication::focusWidget(), w.key, w.mods);
        QCOMPARE(focused(), QString::fromLatin1(w.then));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(!qobject_cast<BoundCell *>(QApplication::focusWidget()));
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!qobject_cast<BoundCell *>(QApplication::focusWidget()));
    }
    // Each page's own cells.
    form.tabs()->setCurrentIndex(2);
    tabs->setFocus();
    QTest::keyClick(tabs, Qt::Key_Down);
    QCOMPARE(focused(), QStringLiteral("Label5"));
}

void TestAccessibility::cellMenuByKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<int>("item"); // Down presses before Enter
    QTest::addColumn<QString>("confirmed");
    QTest::newRow("Menu key, value") << int(Qt::Key_Menu) << 0 << 0 << "value";
    QTest::newRow("Shift+F10, size") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << 1 << "size";
    QTest::newRow("Menu key, drawing") << int(Qt::Key_Menu) << 0 << 2 << "図";
}

// The Menu key and Shift+F10 open the menu of the cell stood on, with its first item current;
// a copy is confirmed in the first panel and spoken once.
void TestAccessibility::cellMenuByKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(int, item);
    QFETCH(QString, confirmed);
    ShownWindow window(pipeTables(3));
    QVERIFY(readyInFront(window));
    Form1 &form = window.form;
    QGuiApplication::clipboard()->clear();
    auto *cell = form.findChild<BoundCell *>(QStringLiteral("Label9(2)"));
    cell->setFocus();
    Spoken spoken;
    QTest::keyClick(cell, Qt::Key(key), Qt::KeyboardModifiers(mods));
    QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QTRY_VERIFY(menu->activeAction());
    QCOMPARE(menu->activeAction()->text(), QStringLiteral("値をコピー"));
    for (int i = 0; i < item; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    if (confirmed == QLatin1String("value"))
        confirmed = cell->text();
    else if (confirmed == QLatin1String("size"))
        confirmed = size(0, 0);
    const QString text = QStringLiteral("コピーしました: ") + confirmed;
    QCOMPARE(form.panelText(1), text);
    QTRY_COMPARE(spoken.said(), QStringList{text});
    QTest::qWait(500);
    QCOMPARE(spoken.said(), QStringList{text});
    if (item == 2)
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
    else
        QVERIFY(!QGuiApplication::clipboard()->text().isEmpty());
}

// Ctrl+C copies the size and Ctrl+D the drawing of the page in front, confirmed as the menu's are.
void TestAccessibility::copyKeysConfirmed()
{
    ShownWindow window(pipeTables(3));
    QVERIFY(readyInFront(window));
    Form1 &form = window.form;
    form.tabs()->setCurrentIndex(3);
    QWidget *tabs = form.tabs()->tabBar();
    tabs->setFocus();
    Spoken spoken;
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(tabs, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
    QCOMPARE(form.panelText(1), QStringLiteral("コピーしました: 図"));
    QTest::keyClick(tabs, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(form.panelText(1), QStringLiteral("コピーしました: ") + size(4, 0));
    QCOMPARE(spoken.said(), (QStringList{QStringLiteral("コピーしました: 図"), QStringLiteral("コピーしました: ") + size(4, 0)}));
}

void TestAccessibility::alwaysOnTopSpoken()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    Spoken spoken;
    QTest::keyClick(&form, Qt::Key_F4);
    QTest::keyClick(&form, Qt::Key_F5);
    QCOMPARE(spoken.said(), (QStringList{QStringLiteral("常に手前表示 ON"), QStringLiteral("常に手前表示 OFF")}));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
