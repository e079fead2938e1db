// The window without a mouse: stepping the navigators with keys, jumping to a nominal size by
// typing it, and Esc while a selector's list is open.
#include "fixtures.h"
#include "form1.h"
#include "form2.h"
#include "keyboard.h"
#include "tabcontrol.h"
#include "tablenavigator.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>

using namespace fixtures;

namespace {

// Counts calls to the keyboard's beeper, as installed in initTestCase; init sets it back to zero
// before each test, so a test can compare it with the number of failed jumps it expects.
int beeps = 0;

// The nominal sizes of each table, Ａ and Ｂ, as JIS writes them.
using Sizes = QList<QPair<const char *, const char *>>;
// Ten pipe rows, so the pipe navigator's last row is 9. The data rows step to it with Ctrl+End,
// and the jumps "50" → 7, "1" → 2 (the first Ａ beginning with 1 is "10") and "100" → 8 are counted
// on this list.
const Sizes pipeSizes{{"6", "1/8"}, {"8", "1/4"}, {"10", "3/8"}, {"15", "1/2"}, {"25", "1"},
                      {"32", "1 1/4"}, {"40", "1 1/2"}, {"50", "2"}, {"100", "4"}, {"125", "5"}};
// The last pair is stored with the multiplication sign rather than the letter x, so that typing
// "100x5" must still find row 5. Row 3 "100x90" is the first Ａ beginning with "100x", and row 4 is
// the first with "100x8".
const Sizes reducerSizes{{"20x15", "3/4x1/2"}, {"25x20", "1x3/4"}, {"25x15", "1x1/2"},
                         {"100x90", "4x3 1/2"}, {"100x80", "4x3"}, {"100×50", "4×2"}};
// Stored in full-width characters, so the jumps typed in half-width, "100" → row 2 and "3/4" → row
// 1, need the typed and stored forms matched across widths.
const Sizes elbowSizes{{"１５", "１／２"}, {"２０", "３／４"}, {"１００", "４"}};
const Sizes equalTeeSizes{{"15", "1/2"}, {"20", "3/4"}, {"100", "4"}};
const Sizes reducingTeeSizes{{"20x15", "3/4x1/2"}, {"100x80", "4x3"}, {"100x50", "4x2"}};

// Builds the five tables with the sizes above in columns 0 and 1 (Ａ and Ｂ). Each table has as many
// rows as its list: 10, 6, 3, 3 and 3.
QList<jet::Table> sizedTables()
{
    // Listed in navigator order: pipe, reducer, elbow, equal tee, reducing tee. The loop index t
    // therefore also picks the table out of what pipeTables returns.
    const Sizes *sizes[] = {&pipeSizes, &reducerSizes, &elbowSizes, &equalTeeSizes, &reducingTeeSizes};
    QList<jet::Table> tables;
    for (int t = 0; t < 5; ++t) {
        // pipeTables(n) is asked for tables of n rows each, and only the t-th is kept, so every
        // table gets exactly as many rows as its size list has pairs.
        jet::Table table = pipeTables(int(sizes[t]->size()))[t];
        for (int r = 0; r < sizes[t]->size(); ++r) {
            table.rows[r][0] = QString::fromUtf8(sizes[t]->at(r).first);
            table.rows[r][1] = QString::fromUtf8(sizes[t]->at(r).second);
        }
        tables << table;
    }
    return tables;
}

// Where the keys are typed from: the tab strip, a selector, or nowhere.
QWidget *focusOn(Form1 &form, const QString &where)
{
    // With "none" nothing in the window has the focus, and the form itself is returned as the
    // target, so the keys reach the window and not any one control.
    if (where == QLatin1String("none")) {
        if (QWidget *w = QApplication::focusWidget())
            w->clearFocus();
        return &form;
    }
    // Any other name than "tabs" is taken as a selector's objectName. findChild returns null for
    // an unknown name, and setFocus would then be called through null.
    QWidget *target = where == QLatin1String("tabs") ? static_cast<QWidget *>(form.tabs()->tabBar())
                                                    : form.findChild<QComboBox *>(where);
    target->setFocus();
    return target;
}

// Typed text as a keyboard gives it, one key a character, each with its own time stamp.
void type(QWidget *target, const QString &text, ulong &clock, ulong gap = 80)
{
    // Sends a press and a release for each character. Each carries the character as its text, so
    // the window's typed-jump logic sees the text and not only the key code.
    for (QChar c : text) {
        // For ASCII the upper-case code is used, since Qt's key codes for letters equal the
        // upper-case ASCII values; digits, '/', 'x' and space map the same way. Full-width digits
        // and '×' have no key of their own and go as Key_unknown with their text.
        const int key = c.unicode() < 0x80 ? QChar(c).toUpper().unicode() : int(Qt::Key_unknown);
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier, QString(c));
            event.setTimestamp(clock);
            QApplication::sendEvent(target, &event);
        }
        // The time stamps step by `gap` ms per character (80 by default). A caller can therefore
        // join or split bursts by how far it moves `clock` between calls, without waiting in real
        // time.
        clock += gap;
    }
}

} // namespace

class TestKeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { m_window.reset(); }
    void stepKeys_data();
    void stepKeys();
    void typeToJump_data();
    void typeToJump();
    void typedTextNeverReachesControls();
    void tabOrderAndPageArrows();
    void aboutBoxKeepsTheKeys();
    void escClosesOnlyOpenList_data();
    void escClosesOnlyOpenList();

private:
    std::unique_ptr<ShownWindow> m_window; // a new one for each test, on the sizes above
};

void TestKeys::initTestCase()
{
    // Messages are swallowed, so no dialog can block a key test.
    Form1::setMessagePresenter([](QWidget *, const QString &) {});
    // Routes every beep into the counter above instead of the speaker.
    Keyboard::setBeeper([] { ++beeps; });
}

void TestKeys::init()
{
    beeps = 0;
    // Each test gets a new window over the sized tables, so navigator rows, the current page and
    // the beep count never leak from one test into another.
    m_window = std::make_unique<ShownWindow>(sizedTables());
    QVERIFY(m_window->written);
    // Keys are sent to the focus widget, which only exists once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&m_window->form));
}

void TestKeys::stepKeys_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<int>("navigator"); // the one that moves; the others stay on row 0
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    const QKeySequence pgDn(Qt::Key_PageDown), pgUp(Qt::Key_PageUp);
    const QKeySequence first(Qt::CTRL | Qt::Key_Home), last(Qt::CTRL | Qt::Key_End);
    const QKeySequence shiftDn(Qt::SHIFT | Qt::Key_PageDown), shiftUp(Qt::SHIFT | Qt::Key_PageUp);
    const QKeySequence shiftFirst(Qt::SHIFT | Qt::CTRL | Qt::Key_Home);
    const QKeySequence shiftLast(Qt::SHIFT | Qt::CTRL | Qt::Key_End);
    // On the pipe page the plain step keys move navigator 1, whether the tab strip or a selector
    // has the focus. The rows check that Page Up on row 0 and Page Down on row 9 stay where they
    // are.
    QTest::newRow("pipes, Page Down") << 0 << "tabs" << pgDn << 1 << 0 << 1;
    QTest::newRow("pipes, Page Down in a selector") << 0 << "Combo2" << pgDn << 1 << 0 << 1;
    QTest::newRow("pipes, Page Up in a selector") << 0 << "Combo3" << pgUp << 1 << 2 << 1;
    QTest::newRow("pipes, Page Up on the first row") << 0 << "tabs" << pgUp << 1 << 0 << 0;
    QTest::newRow("pipes, Page Down on the last row") << 0 << "tabs" << pgDn << 1 << 9 << 9;
    QTest::newRow("pipes, Ctrl+End") << 0 << "Combo1" << last << 1 << 3 << 9;
    QTest::newRow("pipes, Ctrl+Home") << 0 << "tabs" << first << 1 << 5 << 0;
    QTest::newRow("reducers, Page Down") << 1 << "tabs" << pgDn << 2 << 0 << 1;
    QTest::newRow("reducers, no focus") << 1 << "none" << pgDn << 2 << 0 << 1;
    // The elbow table has three rows, so Ctrl+End lands on 2. On a page with one navigator, Shift
    // steps that same navigator.
    QTest::newRow("elbows, Ctrl+End") << 2 << "tabs" << last << 3 << 0 << 2;
    QTest::newRow("elbows, Shift is the same") << 2 << "tabs" << shiftDn << 3 << 0 << 1;
    // The tee page holds two navigators. Plain keys step the equal tee (4) and Shift keys step the
    // reducing tee (5), as in the rows that follow.
    QTest::newRow("tees, Page Down: equal tee") << 3 << "tabs" << pgDn << 4 << 0 << 1;
    QTest::newRow("tees, Ctrl+End: equal tee") << 3 << "tabs" << last << 4 << 0 << 2;
    QTest::newRow("tees, Shift+Page Down: reducing tee") << 3 << "tabs" << shiftDn << 5 << 0 << 1;
    QTest::newRow("tees, Shift+Page Up: reducing tee") << 3 << "none" << shiftUp << 5 << 2 << 1;
    QTest::newRow("tees, Shift+Ctrl+End: reducing tee") << 3 << "tabs" << shiftLast << 5 << 0 << 2;
    QTest::newRow("tees, Shift+Ctrl+Home: reducing tee") << 3 << "tabs" << shiftFirst << 5 << 2 << 0;
    // The keypad's keys are a screen reader's (flat review): they never step.
    const auto keypad = [](QKeyCombination key) {
        // Adds KeypadModifier to the same key and modifiers, so each of these rows differs from a
        // stepping row only in coming from the keypad. With from == to == 1, the expected result
        // is no movement.
        return QKeySequence(QKeyCombination(key.keyboardModifiers() | Qt::KeypadModifier, key.key()));
    };
    QTest::newRow("keypad Page Down") << 0 << "tabs" << keypad(Qt::Key_PageDown) << 1 << 1 << 1;
    QTest::newRow("keypad Page Up") << 2 << "none" << keypad(Qt::Key_PageUp) << 3 << 1 << 1;
    QTest::newRow("keypad Ctrl+End") << 1 << "tabs" << keypad(Qt::CTRL | Qt::Key_End) << 2 << 1 << 1;
    QTest::newRow("keypad Shift+Ctrl+Home") << 3 << "tabs" << keypad(Qt::SHIFT | Qt::CTRL | Qt::Key_Home) << 5 << 1 << 1;
}

void TestKeys::stepKeys()
{
    QFETCH(int, page);
    QFETCH(QString, focus);
    QFETCH(QKeySequence, key);
    QFETCH(int, navigator);
    QFETCH(int, from);
    QFETCH(int, to);
    Form1 &form = m_window->form;
    form.tabs()->setCurrentIndex(page);
    QWidget *target = focusOn(form, focus);
    auto *selector = qobject_cast<QComboBox *>(target);
    // The start row is set directly, then checked, so a failure after the key press can only come
    // from the key.
    form.navigator(navigator)->moveTo(from);
    QCOMPARE(form.navigator(navigator)->currentRow(), from);

    QTest::keySequence(target, key);
    QCOMPARE(form.navigator(navigator)->currentRow(), to);
    // Navigator numbers run 1 to 5. Every one except the one under test must still be on row 0,
    // which proves that a key moves only one navigator.
    for (int n = 1; n <= 5; ++n)
        if (n != navigator)
            QCOMPARE(form.navigator(n)->currentRow(), 0);
    // A step key must never also turn the page.
    QCOMPARE(form.tabs()->currentIndex(), page);
    if (selector) // the key moved the navigator, not the selector's choice
        QCOMPARE(selector->currentIndex(), 0);
}

void TestKeys::typeToJump_data()
{
    QTest::addColumn<int>("page");
    // Each burst is typed 80 ms per key. `pause` is then added to the clock, so 900 keeps "1","5"
    // one search for "15" (row 3), while 1500 makes "5" a new search that finds "50" (row 7).
    QTest::addColumn<QStringList>("bursts"); // typed one after another, `pause` ms apart
    QTest::addColumn<int>("pause");
    QTest::addColumn<int>("navigator");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("otherRow"); // the tee page's other navigator
    QTest::addColumn<int>("beeped");
    using L = QStringList;
    QTest::newRow("50") << 0 << L{"50"} << 0 << 1 << 7 << 0 << 0;
    QTest::newRow("1: first Ａ that begins so") << 0 << L{"1"} << 0 << 1 << 2 << 0 << 0;
    QTest::newRow("100") << 0 << L{"100"} << 0 << 1 << 8 << 0 << 0;
    QTest::newRow("1 1/2: Ｂ when no Ａ begins so") << 0 << L{"1 1/2"} << 0 << 1 << 6 << 0 << 0;
    QTest::newRow("3/8 in Ｂ") << 0 << L{"3/8"} << 0 << 1 << 2 << 0 << 0;
    QTest::newRow("full-width digits") << 0 << L{"１２５"} << 0 << 1 << 9 << 0 << 0;
    // A size that nothing begins with leaves the row where it was and beeps once.
    QTest::newRow("no such size: row stays, one beep") << 0 << L{"7"} << 0 << 1 << 0 << 0 << 1;
    // With "1009", "100" has already reached row 8; the added "9" matches nothing, so the row
    // stays at 8 and there is one beep.
    QTest::newRow("no match after a match stays") << 0 << L{"1009"} << 0 << 1 << 8 << 0 << 1;
    QTest::newRow("a short pause goes on") << 0 << L{"1", "5"} << 900 << 1 << 3 << 0 << 0;
    QTest::newRow("a long pause starts anew") << 0 << L{"1", "5"} << 1500 << 1 << 7 << 0 << 0;
    QTest::newRow("100x") << 1 << L{"100x"} << 0 << 2 << 3 << 0 << 0;
    QTest::newRow("100x8") << 1 << L{"100x8"} << 0 << 2 << 4 << 0 << 0;
    // "100×9" must find the stored "100x90" on row 3. The next row goes the other way: "100x5"
    // finds "100×50" on row 5.
    QTest::newRow("× typed, x stored") << 1 << L{"100×9"} << 0 << 2 << 3 << 0 << 0;
    QTest::newRow("x typed, × stored") << 1 << L{"100x5"} << 0 << 2 << 5 << 0 << 0;
    QTest::newRow("X and full-width") << 1 << L{"１００X５"} << 0 << 2 << 5 << 0 << 0;
    QTest::newRow("25 in Ａ") << 1 << L{"25"} << 0 << 2 << 1 << 0 << 0;
    QTest::newRow("1x1/2 in Ｂ") << 1 << L{"1x1/2"} << 0 << 2 << 2 << 0 << 0;
    QTest::newRow("half-width typed, full-width stored") << 2 << L{"100"} << 0 << 3 << 2 << 0 << 0;
    QTest::newRow("3/4 against full-width Ｂ") << 2 << L{"3/4"} << 0 << 3 << 1 << 0 << 0;
    QTest::newRow("tees: 100 is the equal tee") << 3 << L{"100"} << 0 << 4 << 2 << 0 << 0;
    // "100" first moves the equal tee to row 2; once "x5" makes it a reducing size, the reducing
    // tee takes row 2 and otherRow 0 requires the equal tee to be back on row 0.
    QTest::newRow("tees: 100x5 is the reducing tee, the equal tee goes back")
        << 3 << L{"100x5"} << 0 << 5 << 2 << 0 << 0;
    QTest::newRow("tees: 20x") << 3 << L{"20x"} << 0 << 5 << 0 << 0 << 0;
    // "4x3" is a prefix of Ｂ on row 1 only; the row "4x3 1/2" is not in the tee lists.
    QTest::newRow("tees: 4x3") << 3 << L{"4x3"} << 0 << 5 << 1 << 0 << 0;
}

void TestKeys::typeToJump()
{
    QFETCH(int, page);
    QFETCH(QStringList, bursts);
    QFETCH(int, pause);
    QFETCH(int, navigator);
    QFETCH(int, row);
    QFETCH(int, otherRow);
    QFETCH(int, beeped);
    Form1 &form = m_window->form;
    form.tabs()->setCurrentIndex(page);
    // Typing always starts from the tab strip; typedTextNeverReachesControls covers typing into a
    // selector.
    QWidget *target = focusOn(form, QStringLiteral("tabs"));
    // A fixed starting time, so the time stamps and the gaps between them are the same on every
    // run.
    ulong clock = 100000;
    for (const QString &burst : bursts) {
        type(target, burst, clock);
        clock += pause;
    }
    QCOMPARE(form.navigator(navigator)->currentRow(), row);
    // Only the tee page has a second navigator, and the check picks whichever of 4 and 5 was not
    // the target.
    if (page == 3)
        QCOMPARE(form.navigator(navigator == 4 ? 5 : 4)->currentRow(), otherRow);
    QCOMPARE(beeps, beeped);
    QCOMPARE(form.tabs()->currentIndex(), page);
}

void TestKeys::typedTextNeverReachesControls()
{
    Form1 &form = m_window->form;
    auto *combo = form.findChild<QComboBox *>(QStringLiteral("Combo1"));
    combo->setFocus();
    ulong clock = 100000;
    // "S" would pick the next "Sch" entry in a selector; here it is a size that does not exist.
    type(combo, QStringLiteral("S"), clock, 2000);
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(beeps, 1);
    type(combo, QStringLiteral("100"), clock);
    QCOMPARE(combo->currentIndex(), 0);
    // The digits typed into a focused selector move the pipe navigator to "100" (row 8) and leave
    // the selector's choice on 0.
    QCOMPARE(form.navigator(1)->currentRow(), 8);
    // Another pause of two seconds, so the space does not join the "100" search.
    clock += 2000;

    // A space alone is still the selector's own key: it opens the list.
    type(combo, QStringLiteral(" "), clock);
    QTRY_VERIFY(combo->view()->isVisible());
    // The list is closed again so that no popup stays open for the rest of the test or for
    // cleanup.
    combo->hidePopup();
    QCOMPARE(form.navigator(1)->currentRow(), 8);
}

// Tab goes round the tab strip and, on the pipe page, the three selectors; the arrows on the tab
// strip turn the pages, and stop at either end.
void TestKeys::tabOrderAndPageArrows()
{
    Form1 &form = m_window->form;
    QTabBar *tabs = form.tabs()->tabBar();
    tabs->setFocus();
    // Returns the objectName of whatever has the focus, or an empty string when nothing has it, so
    // QCOMPARE shows a readable name on failure.
    auto focused = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    const QString strip = tabs->objectName();
    // The forward Tab order on the pipe page, ending back on the strip.
    const QStringList round = {QStringLiteral("Combo1"), QStringLiteral("Combo2"), QStringLiteral("Combo3"), strip};
    for (const QString &next : round) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focused(), next);
    }
    // Walks the list backwards, starting at its second-to-last entry because the focus is already
    // on the strip. Shift+Tab should then reach Combo3, Combo2 and Combo1 in turn.
    for (auto it = round.crbegin() + 1; it != round.crend(); ++it) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), *it);
    }
    // One more Shift+Tab from Combo1 wraps back to the strip.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), tabs);

    const int pages = tabs->count();
    // Left on the first page must not wrap to the last.
    QTest::keyClick(tabs, Qt::Key_Left);
    QCOMPARE(form.tabs()->currentIndex(), 0);
    for (int page = 1; page < pages; ++page) {
        QTest::keyClick(tabs, Qt::Key_Right);
        QCOMPARE(form.tabs()->currentIndex(), page);
        // No selector on the other pages: Tab stays on the strip.
        QTest::keyClick(tabs, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), tabs);
    }
    // Right on the last page must not wrap either. The Left after it proves the arrows still work
    // from there.
    QTest::keyClick(tabs, Qt::Key_Right);
    QCOMPARE(form.tabs()->currentIndex(), pages - 1);
    QTest::keyClick(tabs, Qt::Key_Left);
    QCOMPARE(form.tabs()->currentIndex(), pages - 2);
}

void TestKeys::aboutBoxKeepsTheKeys()
{
    Form1 &form = m_window->form;
    bool checked = false;
    // A zero-time timer runs once the About box's own event loop is turning, so the keys below are
    // sent while the box is modal.
    QTimer::singleShot(0, &form, [&] {
        auto *box = qobject_cast<Form2 *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QTest::keyClick(box, Qt::Key_PageDown);
        QTest::keyClick(&form, Qt::Key_PageDown);
        QTest::keyClick(&form, Qt::Key_End, Qt::ControlModifier);
        ulong clock = 100000;
        // Typed digits that would jump to "50" must reach neither the navigator nor the beeper
        // while the box is open.
        type(box, QStringLiteral("50"), clock);
        QCOMPARE(form.navigator(1)->currentRow(), 0);
        QCOMPARE(beeps, 0);
        checked = true;
        // Closes the box so that trigger() can return.
        box->reject();
    });
    form.findChild<QAction *>(QStringLiteral("About"))->trigger();
    // Proves that the lambda ran while trigger() was still running; if the box never appeared, or
    // the lambda never ran, checked would still be false here.
    QVERIFY(checked);
}

void TestKeys::escClosesOnlyOpenList_data()
{
    QTest::addColumn<QString>("open");
    QTest::newRow("a selector's list") << "Combo2";
    QTest::newRow("the File menu") << "file";
}

void TestKeys::escClosesOnlyOpenList()
{
    QFETCH(QString, open);
    Form1 &form = m_window->form;
    auto *combo = form.findChild<QComboBox *>(QStringLiteral("Combo2"));
    combo->setFocus();
    if (open == QLatin1String("Combo2"))
        combo->showPopup();
    else
        QTest::keyClick(form.windowHandle(), Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QWindow *popup = QApplication::activePopupWidget()->windowHandle();
    // Page Down goes to the popup's window; the navigator check below shows that it never reached
    // the pipe navigator.
    QTest::keyClick(popup, Qt::Key_PageDown); // the popup's own key, not the navigator's
    QTest::keyClick(popup, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // Esc that closes a popup must not start the program's end.
    QVERIFY(!form.isEnding());
    QCOMPARE(form.navigator(1)->currentRow(), 0);
    QCOMPARE(combo->currentIndex(), 0);
    if (open != QLatin1String("Combo2"))
        return; // the menu bar may keep the keyboard a moment longer
    // After the selector's list closes, the focus goes back to the selector, so the next Esc is an
    // ordinary one.
    QCOMPARE(QApplication::focusWidget(), combo);

    // With the list closed, Esc ends the program as before.
    QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
    QVERIFY(form.isEnding());
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
