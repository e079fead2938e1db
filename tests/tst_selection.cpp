// Under X11 every copy goes to the selection as well as to the clipboard, for a middle-click
// paste: another X client (xclip) reads back what the program offers. Runs on a screen of its
// own (with-window-manager.sh).
#include "boundcell.h"
#include "fixtures.h"
#include "form1.h"
#include "tabcontrol.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace fixtures;

namespace {

// Runs the item `text` of the menu that a right click on `cell` opens.
bool copyFromMenu(Form1 &form, const QString &cellName, const QString &text)
{
    auto *cell = form.findChild<BoundCell *>(cellName);
    if (!cell)
        return false;
    for (int page = 0; page < 4; ++page)
        if (form.tabs()->page(page)->isAncestorOf(cell))
            form.tabs()->setCurrentIndex(page);
    QWidget *hit = cell->parentWidget()->childAt(cell->geometry().center());
    if (!hit)
        return false;
    const QPoint global = cell->mapToGlobal(cell->rect().center());
    QContextMenuEvent event(QContextMenuEvent::Mouse, hit->mapFromGlobal(global), global);
    QApplication::sendEvent(hit, &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    for (QAction *a : menu->actions()) {
        if (a->text() == text) {
            a->trigger();
            menu->close();
            return true;
        }
    }
    menu->close();
    return false;
}

// What another client gets from the PRIMARY selection as `target`. This process owns the
// selection and answers the request from its event loop, which keeps running while xclip asks.
QByteArray primary(const QString &target)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary"),
                                          QStringLiteral("-t"), target});
    if (!xclip.waitForStarted())
        return {};
    for (int waited = 0; xclip.state() != QProcess::NotRunning && waited < 10000; waited += 20)
        QTest::qWait(20);
    if (xclip.state() != QProcess::NotRunning) {
        xclip.kill();
        xclip.waitForFinished();
        return {};
    }
    return xclip.exitCode() == 0 ? xclip.readAllStandardOutput() : QByteArray();
}

// Whether the window manager that the script started has taken the screen: a window mapped
// while it starts up may never be shown.
bool windowManagerRuns()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr);
    if (!atom)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_property_reply_t *check =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool runs = atom->atom != XCB_ATOM_NONE && check && xcb_get_property_value_length(check) == 4;
    free(check);
    free(atom);
    return runs;
}

} // namespace

class TestSelection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void copiesReachTheSelection_data();
    void copiesReachTheSelection();
};

void TestSelection::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X11 display (with-window-manager.sh)");
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        QSKIP("xclip is not installed");
    QTRY_VERIFY_WITH_TIMEOUT(windowManagerRuns(), 10000);
    Form1::setMessagePresenter([](QWidget *, const QString &) {});
}

void TestSelection::copiesReachTheSelection_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("item");
    QTest::newRow("value") << "Label9(1)" << "値をコピー";
    QTest::newRow("size") << "Label17(2)" << "この寸法をすべてコピー";
    QTest::newRow("drawing") << "Label18(7)" << "図をコピー";
}

void TestSelection::copiesReachTheSelection()
{
    QFETCH(QString, cell);
    QFETCH(QString, item);
    ShownWindow window(pipeTables(3));
    QVERIFY(window.written);
    Form1 &form = window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QClipboard *clipboard = QGuiApplication::clipboard();
    QVERIFY(clipboard->supportsSelection());
    clipboard->clear(QClipboard::Selection);
    QVERIFY(copyFromMenu(form, cell, item));

    const QMimeData *copied = clipboard->mimeData(QClipboard::Clipboard);
    QVERIFY(copied);
    if (copied->hasImage()) {
        const QImage image = qvariant_cast<QImage>(copied->imageData()).convertToFormat(QImage::Format_ARGB32);
        const QImage selected = QImage::fromData(primary(QStringLiteral("image/png"))).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!image.isNull());
        QCOMPARE(selected.size(), image.size());
        QVERIFY(selected == image);
    } else {
        QVERIFY(!copied->text().isEmpty());
        QCOMPARE(QString::fromUtf8(primary(QStringLiteral("UTF8_STRING"))), copied->text());
    }
}

QTEST_MAIN(TestSelection)
#include "tst_selection.moc"
