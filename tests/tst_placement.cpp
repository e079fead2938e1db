// Where the windows stand under a real X11 window manager (run by with-window-manager.sh): the
// main window's frame maps at the stored position and never moves, its inner area at the design
// point on a first start, no drift over close and start, and the About box's frame centred.
#include "fixtures.h"
#include "form1.h"
#include "form2.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

#include <memory>

using namespace fixtures;

namespace {

struct Disconnect {
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};

// Watches the top-level windows of the screen, frames included, on a connection of its own.
class Watcher
{
public:
    Watcher() : m_c(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c.get())).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c.get(), m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c.get());
    }

    struct Event {
        bool map;
        xcb_window_t window;
        QPoint pos;
    };

    // Takes what has arrived; positions of map events are read at once.
    void poll()
    {
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_c.get())) {
            const int type = e->response_type & 0x7f;
            if (type == XCB_CONFIGURE_NOTIFY) {
                auto *c = reinterpret_cast<xcb_configure_notify_event_t *>(e);
                if (c->event == m_root)
                    events << Event{false, c->window, QPoint(c->x, c->y)};
            } else if (type == XCB_MAP_NOTIFY) {
                auto *m = reinterpret_cast<xcb_map_notify_event_t *>(e);
                if (m->event == m_root)
                    events << Event{true, m->window, geometry(m->window).topLeft()};
            }
            free(e);
        }
    }

    QRect geometry(xcb_window_t w) const
    {
        xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(m_c.get(), xcb_get_geometry(m_c.get(), w), nullptr);
        const QRect r = g ? QRect(g->x, g->y, g->width, g->height) : QRect();
        free(g);
        return r;
    }

    // The window manager's frame around a client window: its parent below the root.
    xcb_window_t frame(xcb_window_t client) const
    {
        xcb_window_t w = client;
        for (;;) {
            xcb_query_tree_reply_t *t = xcb_query_tree_reply(m_c.get(), xcb_query_tree(m_c.get(), w), nullptr);
            if (!t)
                return XCB_WINDOW_NONE;
            const xcb_window_t parent = t->parent, root = t->root;
            free(t);
            if (parent == root)
                return w;
            w = parent;
        }
    }

    // Whether an EWMH window manager that tells frames in advance runs.
    bool managerReady() const
    {
        auto atom = [this](const char *name) {
            xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(m_c.get(), xcb_intern_atom(m_c.get(), 0, uint16_t(strlen(name)), name), nullptr);
            const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(r);
            return a;
        };
        const xcb_atom_t want = atom("_NET_REQUEST_FRAME_EXTENTS");
        xcb_get_property_reply_t *p = xcb_get_property_reply(
            m_c.get(), xcb_get_property(m_c.get(), 0, m_root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 1024), nullptr);
        bool found = false;
        if (p) {
            const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(p));
            for (int i = 0; i < xcb_get_property_value_length(p) / 4; ++i)
                found = found || atoms[i] == want;
        }
        free(p);
        return found;
    }

    QList<Event> events;

private:
    std::unique_ptr<xcb_connection_t, Disconnect> m_c;
    xcb_window_t m_root;
};

// Where the frame first mapped, and every place it stood after, within `settle` ms of mapping.
struct Placement {
    QPoint mapped{-1, -1};
    QList<QPoint> after;
    QRect frame;
};

Placement place(QWidget &window, Watcher &watcher, int settle = 700)
{
    watcher.events.clear();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("%s not exposed", qPrintable(window.objectName()));
    QTest::qWait(settle);
    watcher.poll();
    Placement result;
    const xcb_window_t frame = watcher.frame(xcb_window_t(window.winId()));
    result.frame = watcher.geometry(frame);
    bool mapped = false;
    for (const Watcher::Event &e : std::as_const(watcher.events)) {
        if (e.window != frame)
            continue;
        if (e.map && !mapped) {
            mapped = true;
            result.mapped = e.pos;
        } else if (mapped && !e.map) {
            result.after << e.pos;
        }
    }
    return result;
}

} // namespace

class TestPlacement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void firstStartInnerAreaAtDesignPoint();
    void storedFrameMapsInPlace_data();
    void storedFrameMapsInPlace();
    void noDriftOverThreeCycles();
    void titleBarOutOfReachNotRestored();
    void aboutFrameCentred();

private:
    std::unique_ptr<Watcher> m_watcher;
};

void TestPlacement::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X11 display with a window manager (tests/with-window-manager.sh)");
    m_watcher = std::make_unique<Watcher>();
    QTRY_VERIFY_WITH_TIMEOUT(m_watcher->managerReady(), 10000);
    Form1::setMessagePresenter([](QWidget *, const QString &) {});
}

void TestPlacement::init()
{
    QFile::remove(settingsFile());
}

void TestPlacement::firstStartInnerAreaAtDesignPoint()
{
    WorkDir dir;
    Form1 form;
    const Placement p = place(form, *m_watcher);
    // The inner area 150 and 435 twips from the screen's corner, the frame around it.
    QCOMPARE(form.geometry().topLeft(), QPoint(10, 29));
    QCOMPARE(p.mapped, p.frame.topLeft());
    QVERIFY2(p.after.isEmpty(), "the window moved after it was mapped");
    QCOMPARE(form.pos(), p.frame.topLeft());
}

void TestPlacement::storedFrameMapsInPlace_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QPoint>("frame");
    QTest::newRow("1500, 1500") << "1500" << "1500" << QPoint(100, 100);
    QTest::newRow("above the screen") << "3000" << "-120" << QPoint(200, -8);
}

// The frame's first appearance is at the stored position, and it stays there.
void TestPlacement::storedFrameMapsInPlace()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QPoint, frame);
    storePosition(x, y);
    WorkDir dir;
    Form1 form;
    const Placement p = place(form, *m_watcher);
    QCOMPARE(p.mapped, frame);
    QVERIFY2(p.after.isEmpty(), qPrintable(QStringLiteral("moved %1 times after mapping").arg(p.after.size())));
    QCOMPARE(form.pos(), frame);
}

void TestPlacement::noDriftOverThreeCycles()
{
    storePosition(QStringLiteral("1500"), QStringLiteral("1500"));
    for (int cycle = 0; cycle < 3; ++cycle) {
        WorkDir dir;
        Form1 form;
        const Placement p = place(form, *m_watcher, 300);
        QCOMPARE(p.mapped, QPoint(100, 100));
        form.close(); // through the frame: the position is stored
        QCOMPARE(storedPosition("X1"), QStringLiteral("1500"));
        QCOMPARE(storedPosition("Y1"), QStringLiteral("1500"));
    }
}

// A place whose title bar is above the screen (what a Wayland session once stored) is not
// applied: the window opens where a first start puts it.
void TestPlacement::titleBarOutOfReachNotRestored()
{
    storePosition(QStringLiteral("-45"), QStringLiteral("-450"));
    WorkDir dir;
    Form1 form;
    const Placement p = place(form, *m_watcher);
    QCOMPARE(form.geometry().topLeft(), QPoint(10, 29));
    QVERIFY(p.frame.top() >= 0);
}

void TestPlacement::aboutFrameCentred()
{
    WorkDir dir;
    Form1 form;
    place(form, *m_watcher, 200);
    Form2 about(&form);
    const Placement p = place(about, *m_watcher, 300);
    const QPoint screen = about.screen()->availableGeometry().center();
    QVERIFY2((p.frame.center() - screen).manhattanLength() <= 2,
             qPrintable(QStringLiteral("frame centred at %1,%2, the screen's centre is %3,%4")
                            .arg(p.frame.center().x()).arg(p.frame.center().y()).arg(screen.x()).arg(screen.y())));
    QVERIFY(p.after.isEmpty());
}

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
