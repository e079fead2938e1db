// What a screen reader is told: every cell's name and value, the navigator buttons' names, and
// nothing of the hidden quit button and the hover regions; no tooltips anywhere.
#include "boundcell.h"
#include "fixtures.h"
#include "form1.h"
#include "hintregion.h"
#include "tabcontrol.h"
#include "tablenavigator.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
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

} // namespace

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

// The name says what a cell is; its value and its text are what it shows, also its caption.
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
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->role(), QAccessible::StaticText);
    QVERIFY(iface->state().readOnly);
    QVERIFY(!iface->state().focusable);
    for (const QString &shown : {c->text(), c->caption()}) {
        c->setText(shown);
        QVERIFY(!shown.isEmpty());
        QCOMPARE(iface->text(QAccessible::Value), shown);
        QAccessibleTextInterface *text = iface->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), int(shown.size()));
        QCOMPARE(text->text(0, text->characterCount()), shown);
    }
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
    for (int page = 0; page < 4; ++page) {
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

void TestAccessibility::tabsAndSelectorsKeepTheirNames()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    QAccessibleInterface *bar = accessible(form.tabs()->tabBar());
    QStringList tabs;
    for (int i = 0; i < bar->childCount(); ++i)
        if (bar->child(i)->role() == QAccessible::PageTab)
            tabs << bar->child(i)->text(QAccessible::Name);
    QCOMPARE(tabs, (QStringList{QStringLiteral("パイプ"), QStringLiteral("レジューサ"), QStringLiteral("エルボ"),
                                QStringLiteral("チー・異径チー")}));
    const QStringList entries{QStringLiteral("Sch  5"), QStringLiteral("Sch 10"), QStringLiteral("Sch 40")};
    for (int i = 0; i < 3; ++i) {
        auto *selector = form.findChild<QComboBox *>(QStringLiteral("Combo%1").arg(i + 1));
        QAccessibleInterface *combo = accessible(selector);
        QCOMPARE(combo->role(), QAccessible::ComboBox);
        QCOMPARE(combo->text(QAccessible::Value), entries[i]);
    }
}

// The status bar is the only hover text: nothing in the window shows a tooltip.
void TestAccessibility::noTooltips()
{
    ShownWindow window(pipeTables(3));
    QVERIFY(window.written);
    Form1 &form = window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (int page = 0; page < 4; ++page) {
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

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
