// Hover hints, always on top, and the About box.
#include "excurl.h"
#include "fixtures.h"
#include "form1.h"
#include "pagetable.h"
#include "form2.h"
#include "formtop.h"
#include "hintregion.h"
#include "shellcalls.h"
#include "statictext.h"
#include "tabcontrol.h"
#include "windowcalls.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace fixtures;

namespace {

// Records one call that reached the replaced topmost platform call: the native window it was asked
// about and whether on top was asked for, so tests can check both the order and the count of
// calls.
struct TopmostCall {
    QWindow *window;
    bool topmost;
};
// Filled by the replacement installed in initTestCase and emptied by init, so a count such as
// topmostCalls.size() == 1 covers only the current test.
QList<TopmostCall> topmostCalls;
// refusedTopmostNotClaimed sets this to false to play a platform that will not keep the window on
// top; init puts it back to true before the next test.
bool topmostTaken = true; // what the replaced platform call answers
// Every address handed to the replaced opener, in order; the replacement answers true, so tests
// count opens and no browser is started.
QList<QUrl> opened;

// Runs `check` on the About box once it is up, then closes it the way `close` says.
void withAboutBox(Form1 &form, const std::function<void(Form2 *)> &check, const std::function<void(Form2 *)> &close)
{
    // The zero-delay timer fires only once an event loop runs, and triggering About enters the
    // box's own modal loop, so the lambda runs while the box is up; ran still being false after
    // trigger() returns means the box never ran that loop.
    bool ran = false;
    QTimer::singleShot(0, &form, [&] {
        auto *box = qobject_cast<Form2 *>(QApplication::activeModalWidget());
        if (!box) {
            // If the timer fired before the box became the active modal widget, a short wait gives
            // it one more chance before the check is skipped.
            QTest::qWait(50);
            box = qobject_cast<Form2 *>(QApplication::activeModalWidget());
        }
        if (box) {
            if (!QTest::qWaitForWindowExposed(box))
                qWarning("About box not exposed");
            // A failing QVERIFY inside check is recorded but only returns from check, so close
            // still runs and the modal loop ends instead of the run waiting for ever.
            check(box);
            close(box);
        }
        ran = true;
    });
    // Blocks until the box's modal loop ends, which happens in the close step above.
    form.findChild<QAction *>(QStringLiteral("About"))->trigger();
    QVERIFY(ran);
    // Proves that the chosen way of closing really closed the box, not just that the lambda ran.
    QVERIFY(!QApplication::activeModalWidget());
}

} // namespace

// Hover hints in the status bar, the always-on-top mode through F4 and F5 and FormTop::SetFormTop,
// and the About box with its link, all run against replaced platform calls so nothing is stacked
// or opened outside the test.
class TestExtras : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void hintTexts();
    void hints();
    void hintStaysInGapsAndAcrossPages();
    void regionsStackAsDesigned_data();
    void regionsStackAsDesigned();
    void alwaysOnTop();
    void refusedTopmostNotClaimed();
    void setFormTopFlags();
    void aboutContents();
    void aboutBlocksMainWindow();
    void aboutCloses_data();
    void aboutCloses();
    void aboutTurnsTopmostOff();
    void linkOpens();
    void linkByKeyboard();
    void doubleClickOpensOnce();
    void onlyWebAddressesOpen_data();
    void onlyWebAddressesOpen();
    void aboutCentredAgain();
};

// Installed once for the whole run: messages are swallowed, the topmost call and the opener only
// record what they were asked and answer as the globals say.
void TestExtras::initTestCase()
{
    Form1::setMessagePresenter([](QWidget *, const QString &) {});
    WindowCalls::setTopmostCall([](QWindow *w, bool on) {
        topmostCalls << TopmostCall{w, on};
        return topmostTaken;
    });
    ShellCalls::setOpener([](const QUrl &url) {
        opened << url;
        return true;
    });
}

// Runs before each test function and each data row, so shared records never carry over between
// tests.
void TestExtras::init()
{
    topmostCalls.clear();
    topmostTaken = true;
    opened.clear();
}

// The products and standards as the program names them, each over its page's drawing.
void TestExtras::hintTexts()
{
    WorkDir dir;
    Form1 form;
    // The form is never shown here, yet regions on all four pages are expected, so every page has
    // to be built first.
    form.buildHiddenPages();
    QStringList named;
    for (const HintRegion *r : form.findChildren<HintRegion *>()) {
        // A region found under no page ends with page 4, which no listed text carries, so the
        // comparison below fails for it.
        int page = 0;
        while (page < 4 && !form.tabs()->page(page)->isAncestorOf(r))
            ++page;
        named << QStringLiteral("%1 %2 %3").arg(r->objectName()).arg(page).arg(r->hint());
    }
    // Both lists are sorted so the order findChildren returns does not matter; the comparison then
    // demands exactly these thirteen regions with these pages and hints.
    named.sort();
    const char *const texts[] = {
        "Image1 0 配管用炭素鋼鋼管 SGP [JIS G 3452(1988)]",
        "Image2 0 配管用ｽﾃﾝﾚｽ鋼鋼管 SUS304Sch5～160 [JIS B 3459(1988)]",
        "Image3 0 圧力配管用炭素鋼鋼管 STPG38Sch10～80 [JIS G 3454(1988)]",
        "Image4 0 高圧力配管用炭素鋼鋼管 STS38Sch40～160 [JIS B 3455(1988)]",
        "Image5 1 レジューサ 同心１形 [JIS B 2311(1991)]",
        "Image6 1 レジューサ 同心２形 [JIS B 2311(1991)]",
        "Image7 1 レジューサ 偏芯１形 [JIS B 2311(1991)]",
        "Image8 1 レジューサ 偏芯２形 [JIS B 2311(1991)]",
        "Image9 2 ４５°エルボ [JIS B 2311(1991)]",
        "Image10 2 ９０°エルボ [JIS B 2311(1991)]",
        "Image11 2 １８０°エルボ [JIS B 2311(1991)]",
        "Image12 3 同径チー [JIS B 2311(1991)]",
        "Image13 3 異径チー [JIS B 2311(1991)]",
    };
    QStringList listed;
    for (const char *t : texts)
        listed << QString::fromUtf8(t);
    listed.sort();
    QCOMPARE(named, listed);
}

// Every region the window has writes its own hint, with or without buttons and keys down, and
// leaves the second panel alone.
void TestExtras::hints()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.buildHiddenPages();
    const QList<HintRegion *> regions = form.findChildren<HintRegion *>();
    QVERIFY(!regions.isEmpty());
    // A marker in the second panel that no hover may overwrite; checked after each region.
    form.setPanelText(2, QStringLiteral("FormTop"));
    for (HintRegion *r : regions) {
        const QString name = r->objectName();
        QVERIFY2(!r->hint().isEmpty(), qPrintable(name));
        // Shows the page that holds the region, since a region on a hidden page cannot be reached
        // by the pointer.
        for (int page = 0; page < 4; ++page)
            if (form.tabs()->page(page)->isAncestorOf(r))
                form.tabs()->setCurrentIndex(page);
        QVERIFY2(r->isVisible(), qPrintable(name));
        // A real pointer move near the region's corner, where no cell covers it, from the status
        // bar, where no region is.
        QTest::mouseMove(&form, QPoint(form.width() - 2, form.height() - 2));
        // Cleared after the pointer leaves so the wait below proves that this hover wrote the
        // hint, not an earlier one.
        form.setPanelText(1, QString());
        QTest::mouseMove(&form, r->mapTo(&form, QPoint(3, 3)));
        // The pointer move reaches the region through the event queue, so the panel is polled
        // until it matches.
        QTRY_COMPARE(form.panelText(1), r->hint());
        QCOMPARE(form.panelText(2), QStringLiteral("FormTop"));

        form.setPanelText(1, QString());
        // Sent straight to the region with both buttons held and Shift down, bypassing hit
        // testing; the hint must be written during sendEvent, hence a plain compare.
        QMouseEvent drag(QEvent::MouseMove, QPointF(5, 5), r->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                         Qt::LeftButton | Qt::RightButton, Qt::ShiftModifier);
        QApplication::sendEvent(r, &drag);
        QCOMPARE(form.panelText(1), r->hint());
    }
}

// Once written, a hint stays through a move into the gap between regions, a page change, both
// always-on-top actions and opening and closing the About box.
void TestExtras::hintStaysInGapsAndAcrossPages()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *image1 = form.findChild<HintRegion *>(QStringLiteral("Image1"));
    auto *image2 = form.findChild<HintRegion *>(QStringLiteral("Image2"));
    // At the usual 15 twips to a pixel, 45 twips is 3 pixels, so the gap spans x from image1's
    // width to width + 2 in its own coordinates.
    QCOMPARE(image2->x() - image1->geometry().right() - 1, 3); // 45 twips apart
    QTest::mouseMove(&form, image1->mapTo(&form, QPoint(3, 3)));
    QTRY_COMPARE(form.panelText(1), image1->hint());
    QTest::mouseMove(&form, image1->mapTo(&form, QPoint(image1->width() + 1, 3))); // in the gap
    // Gives any pending hover handling time to run before checking that nothing cleared the hint.
    QTest::qWait(20);
    QCOMPARE(form.panelText(1), image1->hint());
    form.tabs()->setCurrentIndex(3);
    QCOMPARE(form.panelText(1), image1->hint());
    form.findChild<QAction *>(QStringLiteral("FormTop_ON"))->trigger();
    form.findChild<QAction *>(QStringLiteral("FormTop_OFF"))->trigger();
    QCOMPARE(form.panelText(1), image1->hint());
    withAboutBox(form, [](Form2 *) {}, [](Form2 *box) { box->reject(); });
    QCOMPARE(form.panelText(1), image1->hint());
}

void TestExtras::regionsStackAsDesigned_data()
{
    // What the pointer finds at the middle of a control: the control itself where it stands in
    // front of the hover regions, the region where it lies behind.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("found");
    QTest::newRow("selector above the STPG region") << "Combo2" << "Combo2";
    QTest::newRow("SGP cell under its region") << "Label9(1)" << "Image1";
    QTest::newRow("reducer cell under its region") << "Label16(3)" << "Image8";
    QTest::newRow("FL cell above the 90° region") << "Label18(10)" << "Label18(10)";
    QTest::newRow("FS cell under the 90° region") << "Label18(5)" << "Image10";
    QTest::newRow("45° cell above its region") << "Label18(2)" << "Label18(2)";
    QTest::newRow("crown cell above the 180° region") << "Label18(9)" << "Label18(9)";
    QTest::newRow("tee navigator above its region") << "Data5" << "Data5";
    QTest::newRow("tee cell above its region") << "Label19(4)" << "Label19(4)";
    QTest::newRow("tee nominal size under its region") << "Label8" << "Image12";
}

void TestExtras::regionsStackAsDesigned()
{
    QFETCH(QString, control);
    QFETCH(QString, found);
    WorkDir dir;
    Form1 form;
    form.buildHiddenPages();
    auto *w = form.findChild<QWidget *>(control);
    QVERIFY(w);
    form.show();
    QVERIFY(waitReady(form));
    for (int page = 0; page < int(pageTable().size()); ++page)
        if (form.tabs()->page(page)->isAncestorOf(w))
            form.tabs()->setCurrentIndex(page);
    // childAt at the control's centre, in its parent's coordinates, returns the frontmost child
    // there, so stacking order alone decides which widget is found.
    QWidget *hit = w->parentWidget()->childAt(w->geometry().center());
    // A click inside a navigator or selector may land on one of its own parts.
    while (hit && hit->parentWidget() != w->parentWidget())
        hit = hit->parentWidget();
    QVERIFY(hit);
    QCOMPARE(hit->objectName(), found);
}

void TestExtras::alwaysOnTop()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *on = form.findChild<QAction *>(QStringLiteral("FormTop_ON"));
    auto *off = form.findChild<QAction *>(QStringLiteral("FormTop_OFF"));
    // Toggling on top must neither move nor resize the window; compared at the end.
    const QRect geometry = form.frameGeometry();
    // A hint that toggling must leave in place.
    form.setPanelText(1, QStringLiteral("hint"));

    // F5 right after start still asks the window manager, and checks OFF.
    QTest::keyClick(&form, Qt::Key_F5);
    // Even though the window starts off top, F5 still reaches the platform once, for this form's
    // native window.
    QCOMPARE(topmostCalls.size(), 1);
    QCOMPARE(topmostCalls[0].topmost, false);
    QCOMPARE(topmostCalls[0].window, form.windowHandle());
    QVERIFY(!on->isChecked() && off->isChecked());
    QCOMPARE(form.panelText(2), QString());

    // Each F4 asks the platform again although the mode is already on; the marker in panel 2
    // follows each accepted request.
    for (int press = 0; press < 2; ++press) {
        QTest::keyClick(&form, Qt::Key_F4);
        QCOMPARE(topmostCalls.last().topmost, true);
        QVERIFY(on->isChecked() && !off->isChecked());
        QCOMPARE(form.panelText(2), QStringLiteral("FormTop"));
    }
    // One call from the first F5 plus one from each of the two F4 presses.
    QCOMPARE(topmostCalls.size(), 3);
    QTest::keyClick(&form, Qt::Key_F5);
    QVERIFY(!on->isChecked() && off->isChecked());
    QCOMPARE(form.panelText(2), QString());
    QCOMPARE(form.frameGeometry(), geometry);
    QCOMPARE(form.panelText(1), QStringLiteral("hint"));
}

// Where the platform cannot keep a window on top (native Wayland), F4 asks and then shows the
// mode that is in force: OFF checked, the second panel empty.
void TestExtras::refusedTopmostNotClaimed()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *on = form.findChild<QAction *>(QStringLiteral("FormTop_ON"));
    auto *off = form.findChild<QAction *>(QStringLiteral("FormTop_OFF"));
    // From here the replacement reports the request refused, so the form must keep showing OFF.
    topmostTaken = false;
    for (int press = 0; press < 2; ++press) {
        QTest::keyClick(&form, Qt::Key_F4);
        // Refused requests are still made every time: one call after the first press, two after
        // the second.
        QCOMPARE(topmostCalls.size(), press + 1);
        QCOMPARE(topmostCalls.last().topmost, true);
        QVERIFY(!on->isChecked() && off->isChecked());
        QCOMPARE(form.panelText(2), QString());
    }
    // Once the platform accepts, the same key turns the mode on and the marker appears.
    topmostTaken = true;
    QTest::keyClick(&form, Qt::Key_F4);
    QVERIFY(on->isChecked() && !off->isChecked());
    QCOMPARE(form.panelText(2), QStringLiteral("FormTop"));
}

void TestExtras::setFormTopFlags()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    // Arguments 1 and 0 are accepted, return 1 and each reach the platform; 2 and -1 return 0 and
    // make no call, so the count stays at two.
    QCOMPARE(FormTop::SetFormTop(&form, 1), 1);
    QCOMPARE(FormTop::SetFormTop(&form, 0), 1);
    QCOMPARE(topmostCalls.size(), 2);
    QCOMPARE(FormTop::SetFormTop(&form, 2), 0);
    QCOMPARE(FormTop::SetFormTop(&form, -1), 0);
    QCOMPARE(topmostCalls.size(), 2);
}

void TestExtras::aboutContents()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    QVERIFY(QTest::qWaitForWindowActive(&form));
    withAboutBox(form, [](Form2 *box) {
        QCOMPARE(box->windowTitle(), QStringLiteral("information"));
        // Equal minimum and maximum sizes mean the box cannot be resized.
        QCOMPARE(box->minimumSize(), box->maximumSize());
        QVERIFY(!(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(box->isModal());
        // Each label's object name, expected text and expected top-left position inside the box.
        const struct { const char *name; const char *text; QPoint pos; } labels[] = {
            {"Label3", "Orvantoシリーズ", {84, 16}}, {"Label1", "Tesmilo", {36, 40}},
            {"Label13(0)", "JIS B 3459(1988)", {36, 60}}, {"Label14", "JIS G 3452(1988)", {36, 76}},
            {"Label15", "JIS G 3454(1988)", {36, 92}}, {"Label16", "JIS B 3455(1988)", {36, 108}},
            {"Label17", "JIS B 2311(1991)", {36, 124}}, {"Label4", "Vre " PIPE_VERSION, {136, 140}},
        };
        for (const auto &l : labels) {
            auto *label = box->findChild<QLabel *>(QLatin1String(l.name));
            QVERIFY2(label, l.name);
            QCOMPARE(label->text(), QString::fromUtf8(l.text));
            // The two titles sized to their text keep the design's centre, not its left edge.
            if (qobject_cast<StaticText *>(label))
                QCOMPARE(label->y(), l.pos.y());
            else
                QCOMPARE(label->pos(), l.pos);
        }
        auto *link = box->findChild<QLabel *>(QStringLiteral("Label13(7)"));
        QCOMPARE(link->text(), Form2::linkAddress());
        QVERIFY(link->font().underline());
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        auto *cancel = box->findChild<QPushButton *>(QStringLiteral("Command1"));
        QCOMPARE(cancel->text(), QStringLiteral("ｷｬﾝｾﾙ"));
        // The Cancel button holds the focus when the box opens, so Return and Enter in aboutCloses
        // go to it.
        QCOMPARE(QApplication::focusWidget(), cancel);
        // Only the button and, for a keyboard user, the link take the focus.
        const QList<QWidget *> focusable = box->findChildren<QWidget *>();
        for (QWidget *w : focusable)
            QVERIFY(w == cancel || w == link || w->focusPolicy() == Qt::NoFocus);
        QCOMPARE(link->focusPolicy(), Qt::TabFocus);
    }, [](Form2 *box) { box->reject(); });
}

void TestExtras::aboutBlocksMainWindow()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    QVERIFY(QTest::qWaitForWindowActive(&form));
    bool stillOpen = false;
    // Keys sent to the main window while the box is modal must do nothing there: F4 must not turn
    // on top on, Esc must not end the program or close the box.
    withAboutBox(form, [&](Form2 *box) {
        QTest::keyClick(&form, Qt::Key_F4);
        QTest::keyClick(&form, Qt::Key_Escape);
        stillOpen = box->isVisible();
    }, [](Form2 *box) { QTest::keyClick(box, Qt::Key_Escape); });
    QVERIFY(stillOpen);
    QCOMPARE(form.panelText(2), QString()); // F4 did nothing
    QVERIFY(!form.isEnding());              // Esc closed only the box
    QVERIFY(form.isVisible());
}

void TestExtras::aboutCloses_data()
{
    // Each row names a way a user closes the box; the close lambda below maps the column to the
    // matching action.
    QTest::addColumn<QString>("way");
    QTest::newRow("ｷｬﾝｾﾙ") << "button";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
    QTest::newRow("Return") << "return";
    QTest::newRow("Enter") << "enter";
}

void TestExtras::aboutCloses()
{
    QFETCH(QString, way);
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    QVERIFY(QTest::qWaitForWindowActive(&form));
    bool closed = false;
    withAboutBox(form, [](Form2 *) {}, [way, &closed](Form2 *box) {
        if (way == QLatin1String("button"))
            QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
        else if (way == QLatin1String("esc"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (way == QLatin1String("return"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        else if (way == QLatin1String("enter"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        else
            box->close();
        // Read right after the action, before the modal loop ends, so the close must take effect
        // synchronously.
        closed = !box->isVisible();
        if (!closed)
            box->reject(); // so that the test goes on to fail rather than wait
    });
    QVERIFY(closed);
    QVERIFY(!form.isEnding());
}

void TestExtras::aboutTurnsTopmostOff()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // On top is turned on first so the test can see opening About turn it off.
    form.findChild<QAction *>(QStringLiteral("FormTop_ON"))->trigger();
    // A value no panel holds, so a check that never ran cannot pass as an empty panel.
    QString panelWhileOpen = QStringLiteral("?");
    withAboutBox(form, [&](Form2 *) { panelWhileOpen = form.panelText(2); }, [](Form2 *box) { box->reject(); });
    // Panel 2 is already empty while the box is open, so on top is turned off before the box
    // shows.
    QCOMPARE(panelWhileOpen, QString());
    QCOMPARE(topmostCalls.last().topmost, false);
    QVERIFY(form.findChild<QAction *>(QStringLiteral("FormTop_OFF"))->isChecked());
    QVERIFY(!form.findChild<QAction *>(QStringLiteral("FormTop_ON"))->isChecked());
    QCOMPARE(form.panelText(2), QString());
}

void TestExtras::linkOpens()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    QVERIFY(QTest::qWaitForWindowActive(&form));
    bool openAfterClicks = false;
    withAboutBox(form, [&](Form2 *box) {
        // The link is clicked once along with four other labels; the comparison below expects
        // exactly two opens, both of the link's address, and the box staying open.
        for (const char *name : {"Label13(7)", "Label13(0)", "Label14", "Label1", "Label4"})
            QTest::mouseClick(box->findChild<QLabel *>(QLatin1String(name)), Qt::LeftButton);
        openAfterClicks = box->isVisible();
    }, [](Form2 *box) { box->reject(); });
    QVERIFY(openAfterClicks);
    QCOMPARE(opened, (QList<QUrl>{QUrl(Form2::linkAddress()), QUrl(Form2::linkAddress())}));
    // The address the box offers must be an https address.
    QVERIFY(Form2::linkAddress().startsWith(QLatin1String("https://")));
}

// Tab from the button reaches the link; Enter, the keypad's Enter and Space open it, and the box
// stays open. A screen reader hears a link with its address, and the program's name and version.
void TestExtras::linkByKeyboard()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    bool stillOpen = false;
    withAboutBox(form, [&](Form2 *box) {
        auto *link = box->findChild<QLabel *>(QStringLiteral("Label13(7)"));
        // Focus starts on the Cancel button, so one Tab must reach the link.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), link);
        QTest::keyClick(link, Qt::Key_Return);
        QTest::keyClick(link, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(link, Qt::Key_Space);
        // A letter key must open nothing, which is why exactly three opens are expected from
        // Return, keypad Enter and Space.
        QTest::keyClick(link, Qt::Key_A); // no other key
        stillOpen = box->isVisible();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(link);
        QCOMPARE(iface->role(), QAccessible::Link);
        QCOMPARE(iface->text(QAccessible::Name), Form2::linkAddress());
        QVERIFY(iface->state().focused);
        // The accessible name of Label1 joins the program's name and version into one phrase.
        QCOMPARE(QAccessible::queryAccessibleInterface(box->findChild<QLabel *>(QStringLiteral("Label1")))
                     ->text(QAccessible::Name),
                 QStringLiteral("Tesmilo Vre " PIPE_VERSION));
        // Tab from the link goes back to the button, since no other child takes the focus.
        QTest::keyClick(link, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Command1"));
    }, [](Form2 *box) { box->reject(); });
    QVERIFY(stillOpen);
    QCOMPARE(opened, QList<QUrl>(3, QUrl(Form2::linkAddress())));
}

void TestExtras::doubleClickOpensOnce()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    withAboutBox(form, [&](Form2 *box) {
        auto *link = box->findChild<QLabel *>(QStringLiteral("Label13(7)"));
        // A double click as it arrives: press, release, double-click press, release.
        QTest::mouseClick(link, Qt::LeftButton);
        QTest::mouseDClick(link, Qt::LeftButton);
        QTest::mouseRelease(link, Qt::LeftButton);
    }, [](Form2 *box) { box->reject(); });
    // The double-click press and the final release must not open the link a second time.
    QCOMPARE(opened.size(), 1);
}

void TestExtras::onlyWebAddressesOpen_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    // Only http and https addresses with a host open; every other scheme, plain paths, commands
    // and empty input are refused.
    QTest::newRow("https") << "https://www.jisc.go.jp/" << true;
    QTest::newRow("http") << "http://example.org/pipe" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("path") << "/usr/bin/xterm" << false;
    QTest::newRow("command") << "xterm -e sh" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("no host") << "https://" << false;
    QTest::newRow("empty") << "" << false;
}

void TestExtras::onlyWebAddressesOpen()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    // openLink is called without any box, and its answer and the recorded opens must agree: one
    // open when accepted, none when refused.
    QCOMPARE(ExcURL::openLink(address), opens);
    QCOMPARE(opened.size(), opens ? 1 : 0);
}

void TestExtras::aboutCentredAgain()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The centre of the usable area of the screen the form is on, which the box's frame must match
    // on every opening.
    const QPoint screenCentre = form.screen()->availableGeometry().center();
    // The box is moved by 120 by 90 pixels before each close, so the second opening shows that it
    // is centred afresh instead of reappearing where it was left.
    for (int opening = 0; opening < 2; ++opening) {
        QPoint centre;
        withAboutBox(form, [&](Form2 *box) {
            centre = box->frameGeometry().center();
            box->move(box->pos() + QPoint(120, 90));
        }, [](Form2 *box) { box->reject(); });
        // Up to 2 pixels in total are allowed for rounding when centring an odd size.
        QVERIFY2((centre - screenCentre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("opening %1 centred at %2,%3").arg(opening).arg(centre.x()).arg(centre.y())));
    }
}

QTEST_MAIN(TestExtras)
#include "tst_extras.moc"
