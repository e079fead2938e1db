// The main window: start-up, navigators over the five tables, failure reports, position memory
// and the three ways of quitting.
#include "boundcell.h"
#include "databasereader.h"
#include "fixtures.h"
#include "form1.h"
#include "hintregion.h"
#include "nativepath.h"
#include "pipepage.h"
#include "sessionsave.h"
#include "tabcontrol.h"
#include "tablenavigator.h"
#include "windowcalls.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSessionManager>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <cstddef>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;

namespace {

// Every text handed to the message presenter, in order. init clears it, so each test sees only its
// own failure reports.
QStringList messages;

template<typename T = QWidget>
T *child(QWidget *w, const char *name)
{
    T *found = w->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no control %s", name);
    return found;
}

QString cellText(QWidget *w, const char *name)
{
    auto *cell = child<BoundCell>(w, name);
    // A missing cell gives a text that no expected value can equal, so the comparison fails
    // instead of crashing on null.
    return cell ? cell->text() : QStringLiteral("<missing>");
}

// Enters a folder by its bytes for as long as it lives (QDir would need the name as text).
class EnteredFolder
{
public:
    // The folder that was current is saved before chdir, so the destructor can return to it even
    // when entering fails.
    explicit EnteredFolder(const QByteArray &folder) : m_previous(nativepath::workingDirectory())
    {
        // chdir takes the raw bytes, so a name that is not valid in the local encoding can still
        // be entered.
        m_entered = ::chdir(folder.constData()) == 0;
    }
    ~EnteredFolder()
    {
        if (::chdir(m_previous.constData()) != 0)
            qWarning("could not return to the previous folder");
    }
    bool entered() const { return m_entered; }

private:
    QByteArray m_previous;
    bool m_entered = false;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void frameAndMenus();
    void firstRowOnEveryNavigator();
    void navigatorMovesAndEnds();
    void navigatorsAreIndependent();
    void bindColumnKeepsRow();
    void pageTurnedToBeforeFirstFrame();
    void readerHangsOnOneTable();
    void firstFrameBeforeSlowReader();
    void folderNameNotUtf8();
    void workingFolderDeleted();
    void positionRoundTrip();
    void storedPositionAppliedUnchanged_data();
    void storedPositionAppliedUnchanged();
    void unreachablePlaceNotStored_data();
    void unreachablePlaceNotStored();
    void quitPaths_data();
    void quitPaths();
    void sessionSaveStoresPosition();
    void escFromAnyControl_data();
    void escFromAnyControl();
    void accessKeysOpenMenus_data();
    void accessKeysOpenMenus();
};

void TestMainWindow::init()
{
    messages.clear();
    Form1::setMessagePresenter([](QWidget *, const QString &text) { messages << text; });
    QFile::remove(settingsFile());
}

void TestMainWindow::frameAndMenus()
{
    ShownWindow window(pipeTables());
    QVERIFY(window.written);
    Form1 &form = window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Orvanto【Tesmilo】 JIS B 2311,3455,3459  G 3452,3454"));
    // Equal minimum and maximum sizes make the window fixed in size, which goes with the missing
    // maximize button.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(form.centralWidget()->size(), QSize(459, 478));
    auto *statusBar = child<QWidget>(&form, "StatusBar1");
    // The 21-pixel bar ends at y = 478, the full height of the central widget.
    QCOMPARE(statusBar->geometry(), QRect(0, 457, 459, 21));

    TabControl *tabs = form.tabs();
    QCOMPARE(tabs->objectName(), QStringLiteral("SSTab1"));
    QCOMPARE(tabs->currentIndex(), 0);
    const QStringList captions{QStringLiteral("パイプ"), QStringLiteral("レジューサ"), QStringLiteral("エルボ"), QStringLiteral("チー・異径チー")};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(tabs->tabBar()->tabText(i), captions[i]);
    QCOMPARE(QApplication::focusWidget(), tabs->tabBar());

    QCOMPARE(form.panelText(1), QString());
    QCOMPARE(form.panelText(2), QString());
    // Both panels, 375 and 80 pixels wide, lie wholly inside the bar, the first at its left end.
    auto *panel1 = child<QLabel>(&form, "Panel1");
    auto *panel2 = child<QLabel>(&form, "Panel2");
    QCOMPARE(panel1->width(), 375);
    QCOMPARE(panel2->width(), 80);
    QCOMPARE(panel1->mapTo(statusBar, QPoint(0, 0)).x(), 0);
    QCOMPARE(panel2->mapTo(statusBar, QPoint(0, 0)).x(), 375);
    // The bar is 459 wide and the panels take 375 + 80 = 455, so the second panel's right edge
    // must not pass the bar's right end.
    QVERIFY(panel2->mapTo(statusBar, QPoint(panel2->width(), 0)).x() <= statusBar->width());

    // The menus as the bar holds them, each item under its menu: name, text, shortcut and whether
    // it is checked.
    QStringList tree;
    // A std::function rather than a plain lambda, so that it can call itself for submenus. Paths
    // are built from objectNames joined by '/', and each entry holds name, text, shortcut and "
    // checked" when set.
    const std::function<void(const QString &, const QList<QAction *> &)> walk = [&](const QString &at, const QList<QAction *> &actions) {
        for (QAction *a : actions) {
            if (a->isSeparator())
                continue;
            QMenu *menu = QMenu::menuInAction(a);
            const QString name = at + (menu ? menu->objectName() : a->objectName());
            tree << QStringLiteral("%1 %2 %3%4").arg(name, menu ? menu->title() : a->text(), a->shortcut().toString(),
                                                    a->isChecked() ? QStringLiteral(" checked") : QString());
            if (menu)
                walk(name + QLatin1Char('/'), menu->actions());
        }
    };
    walk(QString(), form.menuBar()->actions());
    // An item without a shortcut ends in the space that came before its empty shortcut, which is
    // why most of these entries have a trailing space.
    const char *const menus[] = {
        "file ﾌｧｲﾙ(&F) ", "file/Quit 終了 ",
        "View 表示(&V) ", "View/FrontTop 常に手前表示 ", "View/FrontTop/FormTop_ON ON F4", "View/FrontTop/FormTop_OFF OFF F5",
        "Help ﾍﾙﾌﾟ(&H) ", "Help/About Orvantoについて ",
    };
    QStringList listed;
    for (const char *m : menus)
        listed << QString::fromUtf8(m);
    QCOMPARE(tree, listed);

    // The quit button is hidden behind the drawing and never takes the focus.
    auto *command1 = child<QPushButton>(&form, "Command1");
    QCOMPARE(command1->text(), QStringLiteral("終　了"));
    QCOMPARE(command1->focusPolicy(), Qt::NoFocus);
    QVERIFY(child(&form, "Picture1")->geometry().contains(command1->geometry()));
}

void TestMainWindow::firstRowOnEveryNavigator()
{
    const auto tables = pipeTables();
    ShownWindow window(tables);
    QVERIFY(window.written);
    Form1 &form = window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(messages.isEmpty());
    // One or more cells from each of the five tables, compared with row 0 of the same table and
    // column.
    const struct { const char *cell; const char *table; const char *column; } samples[] = {
        {"Label1", "パイプ", "Ａ"}, {"Label2", "パイプ", "Ｂ"}, {"Label9(0)", "パイプ", "SGP_t"},
        {"Label3", "レジューサ", "Ａ"}, {"Label17(2)", "レジューサ", "Ｈ"},
        {"Label6", "エルボ", "Ｂ"}, {"Label18(7)", "エルボ", "Ｐ"},
        {"Label7", "同径チー", "Ａ"}, {"Label19(3)", "同径チー", "Ｍ"},
        {"Label13", "異径チー", "Ｂ"}, {"Label19(4)", "異径チー", "Ｄ２"},
    };
    for (const auto &s : samples)
        QCOMPARE(cellText(&form, s.cell), expected(tables, QString::fromUtf8(s.table), 0, QString::fromUtf8(s.column)));
    const QStringList navCaptions{QStringLiteral("　　　　 パ イ プ"), QStringLiteral("       レジューサ"),
                                  QStringLiteral("         エ ル ボ"), QStringLiteral("       同 径 チ ー"),
                                  QStringLiteral("       異 径 チ ー")};
    for (int n = 1; n <= 5; ++n) {
        QCOMPARE(form.navigator(n)->caption(), navCaptions[n - 1]);
        QCOMPARE(form.navigator(n)->tableName(), tableNames()[n - 1]);
        // Every navigator opens pipe.mdb from the folder the program was started in.
        QCOMPARE(form.navigator(n)->databasePath(), QFile::encodeName(QDir::currentPath()) + "/pipe.mdb");
    }
}

void TestMainWindow::navigatorMovesAndEnds()
{
    const auto tables = pipeTables(3);
    ShownWindow window(tables);
    QVERIFY(window.written);
    Form1 &form = window.form;
    TableNavigator *data3 = form.navigator(3);
    auto press = [&](const char *button) { QTest::mouseClick(data3->findChild<QToolButton *>(QLatin1String(button)), Qt::LeftButton); };
    auto shows = [&](int row) {
        return cellText(&form, "Label5") == expected(tables, QStringLiteral("エルボ"), row, QStringLiteral("Ａ"))
            && cellText(&form, "Label18(8)") == expected(tables, QStringLiteral("エルボ"), row, QStringLiteral("Ｕ"));
    };
    QVERIFY(shows(0));
    // The navigator's own buttons are pressed with the mouse; "previous" on row 0 and "next" on
    // row 2 must both leave the row as it is.
    press("previous"); // stays on the first row
    QCOMPARE(data3->currentRow(), 0);
    QVERIFY(shows(0));
    press("next");
    QVERIFY(shows(1));
    press("last");
    QCOMPARE(data3->currentRow(), 2);
    press("next"); // stays on the last row
    QCOMPARE(data3->currentRow(), 2);
    QVERIFY(shows(2));
    press("previous");
    QVERIFY(shows(1));
    press("first");
    QVERIFY(shows(0));
}

void TestMainWindow::navigatorsAreIndependent()
{
    const auto tables = pipeTables(3);
    ShownWindow window(tables);
    QVERIFY(window.written);
    Form1 &form = window.form;
    // Moving the equal-tee navigator changes only the equal-tee cells; the reducing-tee cell of
    // the same column letter still shows row 0.
    form.navigator(4)->MoveLast();
    QCOMPARE(cellText(&form, "Label19(0)"), expected(tables, QStringLiteral("同径チー"), 2, QStringLiteral("Ｃ")));
    QCOMPARE(cellText(&form, "Label19(8)"), expected(tables, QStringLiteral("異径チー"), 0, QStringLiteral("Ｃ")));
    // Moving the pipe navigator must leave navigator 4 on row 2 and the rest on row 0.
    form.navigator(1)->MoveNext();
    for (int n = 2; n <= 5; ++n)
        QCOMPARE(form.navigator(n)->currentRow(), n == 4 ? 2 : 0);
    QCOMPARE(cellText(&form, "Label3"), expected(tables, QStringLiteral("レジューサ"), 0, QStringLiteral("Ａ")));
}

void TestMainWindow::bindColumnKeepsRow()
{
    const auto tables = pipeTables(3);
    ShownWindow window(tables);
    QVERIFY(window.written);
    Form1 &form = window.form;
    form.navigator(1)->MoveNext();
    auto *cell = child<BoundCell>(&form, "Label10(1)");
    // Rebinding to another column shows that column's value at the navigator's current row (1),
    // and does not move back to row 0.
    form.navigator(1)->BindColumn(cell, QStringLiteral("SUS304TPS120_Da"));
    QCOMPARE(cell->text(), expected(tables, QStringLiteral("パイプ"), 1, QStringLiteral("SUS304TPS120_Da")));
    QCOMPARE(form.navigator(1)->currentRow(), 1);
    // An unknown column leaves the cell showing "Da". The MoveNext after it shows that the cell no
    // longer follows the navigator.
    form.navigator(1)->BindColumn(cell, QStringLiteral("no such column"));
    QCOMPARE(cell->text(), QStringLiteral("Da"));
    form.navigator(1)->MoveNext();
    QCOMPARE(cell->text(), QStringLiteral("Da"));
}

// The hidden pages are built once the first frame is up; a page turned to sooner is built at
// once, with every control showing and its navigator opening like the others.
void TestMainWindow::pageTurnedToBeforeFirstFrame()
{
    const auto tables = pipeTables(2);
    WorkDir dir;
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), tables));
    Form1 form;
    form.show();
    // The elbow page is turned to right after show and before waitReady, so it is built before the
    // first frame is up.
    form.tabs()->setCurrentIndex(2);
    QVERIFY(waitReady(form));
    for (const char *name : {"Label18(0)", "Label0(17)", "Label5", "Data3", "Image11"}) {
        auto *w = child(&form, name);
        QVERIFY(w);
        QVERIFY2(w->isVisible(), name);
    }
    QCOMPARE(cellText(&form, "Label18(7)"), expected(tables, QStringLiteral("エルボ"), 0, QStringLiteral("Ｐ")));
}

void TestMainWindow::readerHangsOnOneTable()
{
    // One table that hangs the reader costs that table only: the other four navigators fill,
    // and one message names the table.
    WorkDir dir;
    const auto tables = pipeTables();
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), tables));
    // This reader hangs on the elbow table only. The shorter limits below cut it off in seconds,
    // not after the 60-second sleep.
    DatabaseReader::setReaderProgram(misbehavingReader(dir.path(), QStringLiteral("エルボ"), QStringLiteral("exec sleep 60")));
    const DatabaseReader::Limits usual = DatabaseReader::defaultLimits();
    DatabaseReader::Limits limits = usual;
    limits.openMs = 3000;
    limits.tableMs = 2000;
    DatabaseReader::setDefaultLimits(limits);
    {
        Form1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(waitReady(form));
        QTRY_COMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("テーブル 'エルボ'")), qPrintable(messages[0]));
        QVERIFY2(messages[0].contains(QStringLiteral("制限時間")), qPrintable(messages[0]));
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(form.navigator(n)->currentRow(), n == 3 ? -1 : 0);
        // The elbow cell still shows "K" where no row arrived, while the reducing-tee cell shows
        // data.
        QCOMPARE(cellText(&form, "Label18(6)"), QStringLiteral("K"));
        QCOMPARE(cellText(&form, "Label19(5)"), expected(tables, QStringLiteral("異径チー"), 0, QStringLiteral("Ｄ１")));
    }
    // Put back for the tests that run after this one, since the limits and the reader program are
    // process-wide.
    DatabaseReader::setDefaultLimits(usual);
    DatabaseReader::setReaderProgram(QStringLiteral(PIPE_BIN_DIR "/pipe-mdb-reader"));
    // readerStarts counts the reader's starts in this folder and must come to two.
    QCOMPARE(readerStarts(dir.path()), 2);
}

// The window never waits for the file: with a reader that takes its time, the first frame shows
// the captions, and the window answers its keys and the pointer; the values follow.
void TestMainWindow::firstFrameBeforeSlowReader()
{
    WorkDir dir;
    const auto tables = pipeTables();
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), tables));
    // The empty table name is passed together with "sleep 3", so the file can be read after a
    // delay.
    DatabaseReader::setReaderProgram(misbehavingReader(dir.path(), QString(), QStringLiteral("sleep 3")));
    {
        Form1 form;
        int paints = 0;
        struct PaintCounter : QObject {
            int *count;
            explicit PaintCounter(int *c) : count(c) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    ++*count;
                // Returning false lets each paint go on; the filter only counts.
                return false;
            }
        } counter(&paints);
        form.installEventFilter(&counter);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(paints > 0);
        QVERIFY(!form.isReady()); // painted, and the reader has not answered
        // Builds the hidden pages at once, so every BoundCell exists for the caption check below.
        form.buildHiddenPages();
        for (const BoundCell *cell : form.findChildren<BoundCell *>())
            QVERIFY2(cell->text() == cell->caption(), qPrintable(cell->objectName()));
        QCOMPARE(cellText(&form, "Label1"), QStringLiteral("A"));
        QCOMPARE(cellText(&form, "Label9(2)"), QStringLiteral("D"));
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(form.navigator(n)->currentRow(), -1);
        WindowCalls::setTopmostCall([](QWindow *, bool) { return true; }); // offscreen has none
        // F4 is the ON shortcut for keeping the window in front, which shows "FormTop" in panel 2
        // while the reader is still busy.
        QTest::keyClick(&form, Qt::Key_F4);
        // An empty call puts back the default, so later tests do not use the stub.
        WindowCalls::setTopmostCall({});
        QCOMPARE(form.panelText(2), QStringLiteral("FormTop"));
        auto *region = child<HintRegion>(&form, "Image1");
        QTest::mouseMove(region, QPoint(20, 20));
        // Hovering over an image region shows its hint in panel 1, which proves the window handles
        // the pointer before the data come.
        QTRY_COMPARE(form.panelText(1), region->hint());
        // Everything above happened before the reader's answer.
        QVERIFY(!form.isReady());
        QVERIFY(waitReady(form));
        QCOMPARE(cellText(&form, "Label9(2)"), expected(tables, QStringLiteral("パイプ"), 0, QStringLiteral("Ｄ")));
        QVERIFY(messages.isEmpty());
    }
    DatabaseReader::setReaderProgram(QStringLiteral(PIPE_BIN_DIR "/pipe-mdb-reader"));
}

void TestMainWindow::folderNameNotUtf8()
{
    // パイプ in code page 932, as unzip leaves a folder from a Windows archive.
    WorkDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + "/\x83\x70\x83\x43\x83\x76";
    // The folder is created from raw bytes with mkdir, since QDir works on names held as text.
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    const auto tables = pipeTables();
    // The file is written under a plain name, then moved into the folder with rename, which takes
    // bytes.
    QVERIFY(write(dir.file(QStringLiteral("plain.mdb")), tables));
    QCOMPARE(::rename(QFile::encodeName(dir.file(QStringLiteral("plain.mdb"))).constData(), (folder + "/pipe.mdb").constData()), 0);
    {
        EnteredFolder inside(folder);
        QVERIFY(inside.entered());
        Form1 form;
        form.show();
        QVERIFY(waitReady(form));
        // A short wait lets any late failure report arrive before the messages are checked.
        QTest::qWait(50);
        QCOMPARE(messages, QStringList());
        for (int n = 1; n <= 5; ++n) {
            QCOMPARE(form.navigator(n)->currentRow(), 0);
            // The database path keeps the folder's bytes exactly as they were, with no decoding.
            QCOMPARE(form.navigator(n)->databasePath(), folder + "/pipe.mdb");
        }
        QCOMPARE(cellText(&form, "Label1"), expected(tables, QStringLiteral("パイプ"), 0, QStringLiteral("Ａ")));
    }
    // Cleanup comes after the form is destroyed and the folder has been left, so nothing in it is
    // still in use.
    QCOMPARE(::unlink((folder + "/pipe.mdb").constData()), 0);
    QCOMPARE(::rmdir(folder.constData()), 0);
}

void TestMainWindow::workingFolderDeleted()
{
    // Started in a folder that was removed: one clear message per navigator, and the pipe.mdb
    // of any other folder (here the one around it) is never read.
    WorkDir dir;
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), pipeTables()));
    const QByteArray gone = QFile::encodeName(dir.file(QStringLiteral("gone")));
    QCOMPARE(::mkdir(gone.constData(), 0700), 0);
    {
        EnteredFolder inside(gone);
        QVERIFY(inside.entered());
        // The folder is removed while it is the working folder, so the program starts in a folder
        // that no longer exists.
        QCOMPARE(::rmdir(gone.constData()), 0);
        Form1 form;
        form.show();
        QVERIFY(waitReady(form));
        // One message for each of the five navigators.
        QTRY_COMPARE(messages.size(), 5);
        for (const QString &m : std::as_const(messages))
            QVERIFY2(m.contains(QStringLiteral("起動したフォルダーがもう存在しません")), qPrintable(m));
        for (int n = 1; n <= 5; ++n) {
            QCOMPARE(form.navigator(n)->currentRow(), -1);
            // An empty path shows that no other pipe.mdb, including the one in the folder around
            // it, was taken instead.
            QVERIFY(form.navigator(n)->databasePath().isEmpty());
        }
    }
}

void TestMainWindow::positionRoundTrip()
{
    WorkDir dir;
    QPoint designPos;
    {
        Form1 form;
        designPos = form.pos();
        form.show();
        QVERIFY(waitReady(form));
        // The settings file was removed in init, so it can only exist here if start-up wrote it.
        QVERIFY(!QFile::exists(settingsFile())); // nothing is written at start-up
        form.move(100, 80);
        form.close();
    }
    // The place is stored as 15 times the pixel position: 100 → 1500 and 80 → 1200.
    QCOMPARE(storedPosition("X1"), QStringLiteral("1500"));
    QCOMPARE(storedPosition("Y1"), QStringLiteral("1200"));
    Form1 again;
    // The constructor applies the stored place, before show.
    QCOMPARE(again.pos(), QPoint(100, 80));
    // Guards against passing only because (100, 80) happened to be the design position.
    QVERIFY(designPos != QPoint(100, 80));
}

void TestMainWindow::storedPositionAppliedUnchanged_data()
{
    QTest::addColumn<QString>("x1");
    QTest::addColumn<QString>("y1");
    QTest::addColumn<QPoint>("expectedPos"); // (-1,-1): the design position
    // Stored values are divided by 15: -120 → -8, 300 → 20 and 3000 → 200.
    QTest::newRow("left of the screen") << "-120" << "300" << QPoint(-8, 20);
    QTest::newRow("partly above the screen") << "3000" << "-120" << QPoint(200, -8);
    // A title bar out of reach: the place came from a platform that did not know it.
    QTest::newRow("far outside") << "150000" << "90000" << QPoint(-1, -1);
    QTest::newRow("title bar above the screen") << "-45" << "-450" << QPoint(-1, -1);
    QTest::newRow("title bar left of the screen") << "-6600" << "300" << QPoint(-1, -1);
    QTest::newRow("garbage") << "abc" << "" << QPoint(-1, -1);
    // 1507.5 / 15 = 100.5 is rounded to 101, and 30 / 15 = 2.
    QTest::newRow("fraction") << "1507.5" << "30" << QPoint(101, 2);
}

void TestMainWindow::storedPositionAppliedUnchanged()
{
    QFETCH(QString, x1);
    QFETCH(QString, y1);
    QFETCH(QPoint, expectedPos);
    WorkDir dir;
    QPoint design;
    {
        // Constructed while init has left no settings file, so its position is the design position
        // that the (-1,-1) rows expect.
        Form1 first;
        design = first.pos();
    }
    storePosition(x1, y1);
    Form1 form;
    QCOMPARE(form.pos(), expectedPos == QPoint(-1, -1) ? design : expectedPos);
}

void TestMainWindow::unreachablePlaceNotStored_data()
{
    QTest::addColumn<QPoint>("moveTo");
    QTest::addColumn<bool>("stores");
    QTest::newRow("on the screen") << QPoint(100, 80) << true;
    // (-8,-8) is stored as (-120,-120): a window that far off the edge can still be taken hold of.
    QTest::newRow("edge just off the screen") << QPoint(-8, -8) << true;
    QTest::newRow("far outside") << QPoint(5000, 5000) << false;
    QTest::newRow("title bar above the screen") << QPoint(-3, -40) << false;
}

// Closing through the frame stores a place only where the title bar could be taken hold of;
// otherwise the place stored before stays.
void TestMainWindow::unreachablePlaceNotStored()
{
    QFETCH(QPoint, moveTo);
    QFETCH(bool, stores);
    WorkDir dir;
    storePosition(QStringLiteral("300"), QStringLiteral("450"));
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    form.move(moveTo);
    form.close();
    // The expected text is the pixel coordinate times 15, for example 100 → "1500" and -8 →
    // "-120"; when nothing is stored, the earlier "300" stays.
    QCOMPARE(storedPosition("X1"), stores ? QString::number(moveTo.x() * 15) : QStringLiteral("300"));
    QCOMPARE(storedPosition("Y1"), stores ? QString::number(moveTo.y() * 15) : QStringLiteral("450"));
}

void TestMainWindow::quitPaths_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("stores");
    QTest::newRow("File > 終了") << "menu" << false;
    QTest::newRow("Esc") << "esc" << false;
    QTest::newRow("close box") << "close" << true;
}

void TestMainWindow::quitPaths()
{
    QFETCH(QString, way);
    QFETCH(bool, stores);
    WorkDir dir;
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), pipeTables()));
    storePosition(QStringLiteral("300"), QStringLiteral("450"));
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.move(200, 150);
    if (way == QLatin1String("menu"))
        form.findChild<QAction *>(QStringLiteral("Quit"))->trigger();
    else if (way == QLatin1String("esc"))
        QTest::keyClick(&form, Qt::Key_Escape);
    else
        form.close();
    // The menu and Esc put the form into its ending state without storing a place; only the close
    // box stores one.
    QCOMPARE(form.isEnding(), !stores);
    if (!stores) // the program's own exit from here on sends no close event, but make sure
        form.close();
    // The close box stores 200 × 15 = 3000 and 150 × 15 = 2250; the other two ways keep the values
    // from before.
    QCOMPARE(storedPosition("X1"), stores ? QStringLiteral("3000") : QStringLiteral("300"));
    QCOMPARE(storedPosition("Y1"), stores ? QStringLiteral("2250") : QStringLiteral("450"));
}

// Before logging out the session manager asks for the program's data: the place is stored
// before the request returns, as the session may end the program right after, and the window
// stays open, since the user may cancel the logout.
void TestMainWindow::sessionSaveStoresPosition()
{
    WorkDir dir;
    storePosition(QStringLiteral("300"), QStringLiteral("450"));
    Form1 form;
    // Connects the form to the application's commit-data request, which is what the session
    // manager triggers.
    storeOnSessionSave(*qApp, form);
    form.show();
    QVERIFY(waitReady(form));
    form.move(200, 150);
    // Only Qt makes session managers; the handler takes none, so placeholder bytes stand in.
    alignas(QSessionManager) std::byte manager[sizeof(QSessionManager)] = {};
    // DirectConnection runs the handler inside invokeMethod, so the place must already be stored
    // when the checks below run.
    QVERIFY(QMetaObject::invokeMethod(qApp, "commitDataRequest", Qt::DirectConnection,
                                      QGenericArgument("QSessionManager&", manager)));
    QCOMPARE(storedPosition("X1"), QStringLiteral("3000"));
    QCOMPARE(storedPosition("Y1"), QStringLiteral("2250"));
    QVERIFY(form.isVisible());
    QVERIFY(!form.isEnding());
}

void TestMainWindow::escFromAnyControl_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focus");
    QTest::newRow("tab strip") << 0 << "tabs";
    QTest::newRow("schedule selector") << 0 << "Combo2";
    QTest::newRow("reducer page") << 1 << "tabs";
    QTest::newRow("elbow page") << 2 << "tabs";
    QTest::newRow("tee page") << 3 << "tabs";
}

void TestMainWindow::escFromAnyControl()
{
    QFETCH(int, page);
    QFETCH(QString, focus);
    ShownWindow window(pipeTables());
    QVERIFY(window.written);
    Form1 &form = window.form;
    // Esc is sent to the focused control, which needs the window active first.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.tabs()->setCurrentIndex(page);
    QWidget *target = focus == QLatin1String("tabs") ? static_cast<QWidget *>(form.tabs()->tabBar())
                                                    : form.findChild<QComboBox *>(focus);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    // Esc goes to the control itself, not the form, so that each kind of control is shown to pass
    // it on.
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(form.isEnding());
}

void TestMainWindow::accessKeysOpenMenus_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("menu");
    QTest::newRow("Alt+F") << int(Qt::Key_F) << "file";
    QTest::newRow("Alt+V") << int(Qt::Key_V) << "View";
    QTest::newRow("Alt+H") << int(Qt::Key_H) << "Help";
}

void TestMainWindow::accessKeysOpenMenus()
{
    QFETCH(int, key);
    QFETCH(QString, menu);
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Alt with the menu's access letter opens that menu as the active popup; its objectName tells
    // which menu opened.
    QTest::keyClick(&form, Qt::Key(key), Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QCOMPARE(QApplication::activePopupWidget()->objectName(), menu);
    // Closes the menu so that no popup outlives the test.
    QApplication::activePopupWidget()->close();
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
