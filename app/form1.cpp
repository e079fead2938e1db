#include "form1.h"
#include "accessibility.h"
#include "cellmenu.h"
#include "copying.h"
#include "databasereader.h"
#include "drawingbox.h"
#include "formtop.h"
#include "form2.h"
#include "hintregion.h"
#include "keyboard.h"
#include "layout.h"
#include "menumarks.h"
#include "nativepath.h"
#include "pagetable.h"
#include "pipepage.h"
#include "schema.h"
#include "settingsstore.h"
#include "statuspanel.h"
#include "tabcontrol.h"
#include "tablenavigator.h"
#include "tablewindow.h"
#include "windowcalls.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

const QString appName = QStringLiteral("Pipe");
const QString section = QStringLiteral("Form1_StrtUp");

// Where the frame stands on a first start: the inner area near the top-left corner.
constexpr QPoint designPosition(px(150), px(435));

Form1::MessagePresenter &presenter()
{
    static Form1::MessagePresenter show = [](QWidget *owner, const QString &text) {
        QMessageBox box(QMessageBox::Critical, appName, text, QMessageBox::Ok, owner);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    return show;
}

// The working directory, then the separator, then the name: joined as they stand. A file given
// on the command line is taken as given, relative to the working directory. Empty when that
// directory no longer exists: never a path in another folder.
QByteArray resolvedPath(const QByteArray &file)
{
    if (file.startsWith('/'))
        return file;
    const QByteArray folder = nativepath::workingDirectory();
    if (folder.isEmpty())
        return {};
    return nativepath::join(folder, file.isEmpty() ? QByteArrayLiteral("pipe.mdb") : file);
}

} // namespace

void Form1::setMessagePresenter(MessagePresenter show)
{
    presenter() = std::move(show);
}

Form1::Form1(const QByteArray &databaseFile, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint),
      m_databasePath(resolvedPath(databaseFile)), m_reader(new DatabaseReader(this))
{
    // The reader starts before anything else, so that it runs beside the building of the window
    // (the font database alone takes a while); the navigators take its tables once they have the
    // path (Load) and the window is up.
    for (const QString &table : schema::tableNames()) // Data1 to Data5
        m_reader->addTable(table);
    m_navigators.resize(schema::tables().size());
    connect(m_reader, &DatabaseReader::tableRead, this, &Form1::openNavigators);
    m_reader->start(m_databasePath);

    setObjectName(QStringLiteral("Form1"));
    // The application's font, for the menus' popups and the message boxes too; this window was
    // made with the old one.
    QApplication::setFont(interfaceFont(QApplication::font()));
    setFont(QApplication::font());
    setWindowTitle(QStringLiteral("Orvanto【Tesmilo】 JIS B 2311,3455,3459  G 3452,3454"));

    auto *client = new QWidget;
    m_tabs = new TabControl(client);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(px(6885), px(7170));
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    m_tabs->setGeometry(0, 0, px(6855), px(6855));
    setCentralWidget(client);

    // The first page is built now; the hidden ones once the first frame is up (buildHiddenPages),
    // or at once when something needs them sooner.
    const std::span<const PageDef> pages = pageTable();
    m_pages.resize(pages.size());
    m_tableWindows.resize(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        m_pages[i].page = new QWidget;
        m_tabs->addPage(m_pages[i].page, QString::fromUtf8(pages[i].caption));
        if (i == 0)
            buildPage(0);
    }
    m_tabs->setCurrentIndex(0);
    connect(m_tabs->tabBar(), &QTabBar::currentChanged, this, [this](int index) {
        if (index > 0)
            buildHiddenPages();
    });

    // The hidden quit button: behind the pipe drawing, never focused; Esc clicks it from any
    // control on any page.
    auto *command1 = new QPushButton(QStringLiteral("終　了"), m_pages[0].page);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setGeometry(twipRect(3060, 3180, 795, 375));
    command1->setFocusPolicy(Qt::NoFocus);
    command1->stackUnder(m_pages[0].area->parentWidget()); // the drawing box
    accessibility::silence(command1);
    connect(command1, &QPushButton::clicked, this, &Form1::endNow);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setObjectName(QStringLiteral("EscShortcut"));
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, command1, &QPushButton::click);

    auto *table = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_T), this);
    table->setObjectName(QStringLiteral("TableShortcut"));
    table->setContext(Qt::WindowShortcut);
    connect(table, &QShortcut::activated, this, [this] { openTable(m_tabs->currentIndex()); });
    setTableOpener(this, [this](const QWidget *page) {
        for (qsizetype i = 0; i < m_pages.size(); ++i)
            if (m_pages[i].page == page)
                openTable(int(i));
    });

    buildMenus();
    buildStatusBar(client);
    // A copy leaves nothing to see where it was made: the first panel says so, and so does the
    // screen reader.
    copying::setConfirmation([this](const QString &what) {
        const QString text
            = what.isEmpty() ? QStringLiteral("コピーしました") : QStringLiteral("コピーしました: ") + what;
        setPanelText(1, text);
        accessibility::announce(this, text);
    });
    new Keyboard(this, [this]() -> const PageParts & { return m_pages[m_tabs->currentIndex()]; });
    // A session that ends by quitting the program, not by closing its windows.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!m_ending)
            storePosition();
    });
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_tabs->tabBar()->setFocus();

    // The inner area stands at the design point and the frame around it, as wide as the window
    // manager makes it; most tell that before the window is first shown, as Windows does.
    if (QGuiApplication::platformName() == QLatin1String("xcb")
        || QGuiApplication::platformName() == QLatin1String("windows")) {
        create();
        m_frameExtents = WindowCalls::frameExtents(windowHandle());
    }
    const QMargins frame = m_frameExtents.value_or(QMargins());
    move(designPosition - QPoint(frame.left(), frame.top()));
    Load();
}

Form1::~Form1()
{
    copying::setConfirmation({});
}

void Form1::buildMenus()
{
    QMenuBar *bar = menuBar();
    QMenu *file = bar->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    file->setObjectName(QStringLiteral("file"));
    QAction *quit = file->addAction(QStringLiteral("終了"));
    quit->setObjectName(QStringLiteral("Quit"));
    connect(quit, &QAction::triggered, this, &Form1::endNow);

    QMenu *view = bar->addMenu(QStringLiteral("表示(&V)"));
    view->setObjectName(QStringLiteral("View"));
    QMenu *frontTop = view->addMenu(QStringLiteral("常に手前表示"));
    frontTop->setObjectName(QStringLiteral("FrontTop"));
    m_formTopOn = frontTop->addAction(QStringLiteral("ON"));
    m_formTopOn->setObjectName(QStringLiteral("FormTop_ON"));
    m_formTopOn->setShortcut(Qt::Key_F4);
    m_formTopOff = frontTop->addAction(QStringLiteral("OFF"));
    m_formTopOff->setObjectName(QStringLiteral("FormTop_OFF"));
    m_formTopOff->setShortcut(Qt::Key_F5);
    for (QAction *a : {m_formTopOn, m_formTopOff}) {
        a->setCheckable(true);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    markOnlyCheckedItems(frontTop);
    connect(m_formTopOn, &QAction::triggered, this, &Form1::FormTop_ON_Click);
    connect(m_formTopOff, &QAction::triggered, this, &Form1::FormTop_OFF_Click);
    // Nothing the user stands on changes: the new state is spoken.
    for (QAction *a : {m_formTopOn, m_formTopOff})
        connect(a, &QAction::triggered, this,
                [this, a] { accessibility::announce(this, QStringLiteral("常に手前表示 ") + a->text()); });

    QMenu *help = bar->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    help->setObjectName(QStringLiteral("Help"));
    QAction *about = help->addAction(QStringLiteral("Orvantoについて"));
    about->setObjectName(QStringLiteral("About"));
    connect(about, &QAction::triggered, this, &Form1::About_Click);
}

void Form1::buildStatusBar(QWidget *client)
{
    // Docked below the tab control across the whole client area. A plain widget: QStatusBar's
    // own layout and size grip would cost a tenth of the first frame and place the panels itself.
    auto *bar = new QWidget(client);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setGeometry(twipRect(0, 6855, 6885, 315));
    // Panel 1 from the bar's left end, panel 2 beside it: 6830 of the bar's 6885 twips.
    const int widths[2] = {px(5630), px(1200)};
    int x = 0;
    for (int i = 0; i < 2; ++i) {
        auto *panel = new StatusPanel(bar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        panel->setGeometry(x, 2, widths[i], bar->height() - 2);
        x += widths[i];
        m_panels[i] = panel;
    }
}

void Form1::buildPage(int index)
{
    const PageDef &def = pageTable()[size_t(index)];
    PageParts &parts = m_pages[index];
    parts = def.build(parts.page, def, m_reader);
    QList<Layered> layers = parts.layers;
    for (const HintRegionDef &r : def.regions) {
        auto *region = new HintRegion(QString::fromUtf8(r.hint), parts.area);
        region->setObjectName(QString::fromLatin1(r.name));
        region->setGeometry(twipRect(r.x, r.y, r.w, r.h));
        connect(region, &HintRegion::hinted, this, [this](const QString &hint) { setPanelText(1, hint); });
        layers.append(Layered{region, r.z});
    }
    restack(layers);
    accessibility::speakSteps(m_tabs->tabBar(), index, parts);
    takeNavigators(parts);
}

QString Form1::panelText(int panel) const
{
    return panel >= 1 && panel <= 2 ? m_panels[panel - 1]->text() : QString();
}

void Form1::setPanelText(int panel, const QString &text)
{
    if (panel >= 1 && panel <= 2)
        m_panels[panel - 1]->setText(text);
}

PipePage *Form1::pipePage() const
{
    return PipePage::of(m_pages[0].page);
}

TableNavigator *Form1::navigator(int number)
{
    if (number < 1 || number > m_navigators.size())
        return nullptr;
    if (!m_navigators[number - 1])
        buildHiddenPages();
    return m_navigators[number - 1];
}

void Form1::Load()
{
    // Position: the stored frame edges in twips, applied as they are, off-screen included.
    // A value that is not a number (a hand edit) leaves the design position.
    auto restore = [](const QString &key, int current) {
        const QString stored = SettingsStore::GetValue(appName, section, key, QString::number(current * twipsPerPixel));
        bool ok = false;
        const float twips = stored.trimmed().toFloat(&ok);
        return ok && std::isfinite(twips) && std::fabs(twips) < 1.0e8f ? qRound(twips / twipsPerPixel) : current;
    };
    // Only where the window can place itself, and never where its title bar would be out of
    // reach: such a place came from a platform that did not know where the window stood.
    if (WindowCalls::reportsPlacement()) {
        const QPoint stored(restore(QStringLiteral("X1"), x()), restore(QStringLiteral("Y1"), y()));
        const QMargins frame = m_frameExtents.value_or(QMargins());
        const QSize frameSize(px(6885) + frame.left() + frame.right(), px(7170) + frame.top() + frame.bottom());
        if (titleBarReachable(QRect(stored, frameSize), frame.top()))
            move(stored);
    }
    m_framePosition = pos();
    // With no place stored and an X11 window manager too slow to tell its frame in advance, the
    // inner area is what stands at the design point, once the frame is known.
    m_innerAtDesign = QGuiApplication::platformName() == QLatin1String("xcb") && !m_frameExtents
                      && m_framePosition == designPosition;
}

void Form1::takeNavigators(const PageParts &page)
{
    for (TableNavigator *nav : page.navigators) {
        const qsizetype index = schema::tableNames().indexOf(nav->tableName());
        Q_ASSERT(index >= 0 && index < m_navigators.size());
        m_navigators[index] = nav;
    }
}

void Form1::buildHiddenPages()
{
    if (m_pages.last().area)
        return; // built
    for (int i = 1; i < m_pages.size(); ++i) {
        buildPage(i);
        // A page already turned to (a tab clicked before the first frame was done) does not
        // show controls made after it became visible by itself.
        if (m_pages[i].page->isVisible())
            for (QWidget *w : m_pages[i].page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide))
                    w->show();
    }
    if (m_opened)
        openNavigators();
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        watched->removeEventFilter(this);
        m_reader->collectAvailable();
    }
    return QMainWindow::eventFilter(watched, event);
}

bool Form1::event(QEvent *event)
{
    const bool result = QMainWindow::event(event);
    // The first frame is up: now the pages that are not shown yet, and the icon.
    if (event->type() == QEvent::Paint && !m_afterFirstFrame) {
        m_afterFirstFrame = true;
        QTimer::singleShot(0, this, [this] {
            buildHiddenPages();
            // The icon needs Qt's SVG icon plugin, which costs more than a page; the window
            // manager takes it a moment later just as well.
            setWindowIcon(QIcon(QStringLiteral(PIPE_WINDOW_ICON)));
        });
    }
    return result;
}

void Form1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    // Tables the reader has finished by the time the window is first exposed go into its first
    // frame; the window never waits for the others.
    if (QWindow *window = windowHandle())
        window->installEventFilter(this);
    // Until Qt has seen the frame it places the inner area: put that inside the frame that is to
    // stand at the stored position, so that the window maps there and never moves.
    if (m_frameExtents)
        move(m_framePosition + QPoint(m_frameExtents->left(), m_frameExtents->top()));
    // Window managers that cannot tell their frame in advance may place the client area, not
    // the frame, where a window asked to be; once the frame is known, put the frame there.
    if (WindowCalls::reportsPlacement())
        startPlacer();
    openNavigators();
}

void Form1::startPlacer()
{
    auto *placer = new QTimer(this);
    placer->setInterval(25);
    connect(placer, &QTimer::timeout, this, [this, placer, tries = 0]() mutable {
        if (frameGeometry() == geometry() && ++tries < 80)
            return; // not framed yet (or never, without a window manager)
        placer->deleteLater();
        if (m_innerAtDesign)
            m_framePosition = designPosition - (geometry().topLeft() - frameGeometry().topLeft());
        if (pos() != m_framePosition)
            move(m_framePosition);
    });
    placer->start();
}

void Form1::openNavigators()
{
    // A page's navigators open together, once the window is up, the page is built and every
    // table it shows has arrived: no page is ever seen half filled. Failures are reported once
    // all five navigators have opened, one box per navigator, in their order.
    if (!m_opened)
        return;
    for (const PageParts &page : m_pages) {
        const bool arrived = !page.navigators.isEmpty()
                             && std::all_of(page.navigators.cbegin(), page.navigators.cend(),
                                            [this](const TableNavigator *nav) { return m_reader->isRead(nav->tableName()); });
        if (!arrived)
            continue;
        for (TableNavigator *nav : page.navigators)
            if (!nav->isOpen())
                m_failures.insert(nav, nav->Open());
    }
    const bool allOpen = std::all_of(m_navigators.cbegin(), m_navigators.cend(),
                                     [](const TableNavigator *nav) { return nav && nav->isOpen(); });
    if (m_ready || !allOpen)
        return;
    m_ready = true;
    emit ready();
    QStringList failures;
    for (const TableNavigator *nav : m_navigators)
        if (const QString message = m_failures.value(nav); !message.isEmpty())
            failures << message;
    if (failures.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, failures] {
        for (const QString &message : failures)
            presenter()(this, message);
    });
}

void Form1::endNow()
{
    // Ends at once: nothing is stored, no close handling runs.
    m_ending = true;
    QCoreApplication::exit(0);
}

bool Form1::titleBarReachable(const QRect &frame, int titleHeight) const
{
    // Without a title bar from the window manager (none, or a thin border) the menu bar is the
    // strip a user sees at the top.
    titleHeight = qMax(titleHeight, menuBar()->sizeHint().height());
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->geometry();
    return WindowCalls::titleBarReachable(frame, titleHeight, screens);
}

void Form1::storePosition()
{
    // What a Wayland client is told of its place, or a frame out of reach, would put the window
    // somewhere wrong at the next start: the place stored before stays.
    const QRect frame = frameGeometry();
    if (!WindowCalls::reportsPlacement() || !titleBarReachable(frame, geometry().top() - frame.top()))
        return;
    SettingsStore::SaveValues(appName, section, {{QStringLiteral("X1"), QString::number(x() * twipsPerPixel)},
                                                 {QStringLiteral("Y1"), QString::number(y() * twipsPerPixel)}});
    for (int page = 0; page < m_tableWindows.size(); ++page)
        if (m_tableWindows[page] && m_tableWindows[page]->isVisible())
            storeTablePosition(page);
}

namespace {

// The table windows' frames, in twips like X1 and Y1, beside them: "Table0X" .. "Table3H".
QString tableKey(int page, char edge)
{
    return QStringLiteral("Table%1%2").arg(page).arg(QLatin1Char(edge));
}

} // namespace

void Form1::storeTablePosition(int page)
{
    const TableWindow *w = m_tableWindows[page];
    const QRect frame = w->frameGeometry();
    if (!WindowCalls::reportsPlacement() || !titleBarReachable(frame, w->geometry().top() - frame.top()))
        return;
    const int values[] = {w->x(), w->y(), w->width(), w->height()};
    const char edges[] = {'X', 'Y', 'W', 'H'};
    QList<std::pair<QString, QString>> keys;
    for (int i = 0; i < 4; ++i)
        keys.append({tableKey(page, edges[i]), QString::number(values[i] * twipsPerPixel)});
    SettingsStore::SaveValues(appName, section, keys);
}

TableWindow *Form1::tableWindow(int page) const
{
    return page >= 0 && page < m_tableWindows.size() ? m_tableWindows[page].data() : nullptr;
}

TableWindow *Form1::openTable(int page)
{
    if (page < 0 || page >= m_pages.size())
        return nullptr;
    if (page > 0)
        buildHiddenPages();
    QPointer<TableWindow> &w = m_tableWindows[page];
    if (!w) {
        QList<TableWindow::Sheet> sheets;
        for (TableNavigator *nav : m_pages[page].navigators)
            sheets << TableWindow::Sheet{nav->tableName(), nav, boundColumns(m_pages[page], nav)};
        w = new TableWindow(QString::fromUtf8(pageTable()[size_t(page)].caption), sheets, m_databasePath, this);
        connect(w, &TableWindow::closed, this, [this, page] { storeTablePosition(page); });
        // Beside the main window unless it has a place of its own, kept on the main window's
        // screen where the room beside it runs out (a large scale, a small screen).
        QRect frame(frameGeometry().topRight() + QPoint(1, 0), w->size());
        if (const QScreen *here = screen()) {
            const QRect room = here->availableGeometry();
            frame.setSize(frame.size().boundedTo(room.size()));
            frame.moveLeft(std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width())));
            frame.moveTop(std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height())));
        }
        auto stored = [page](char edge, int current) {
            bool ok = false;
            const int twips = SettingsStore::GetValue(appName, section, tableKey(page, edge), QString()).toInt(&ok);
            return ok && std::abs(twips) < 100000000 ? twips / twipsPerPixel : current;
        };
        const QRect beside = frame;
        frame = QRect(stored('X', frame.x()), stored('Y', frame.y()), std::max(200, stored('W', frame.width())),
                      std::max(120, stored('H', frame.height())));
        // A place on a screen that is gone is no place to open at.
        if (!titleBarReachable(frame, 0))
            frame.moveTopLeft(beside.topLeft());
        w->resize(frame.size());
        w->move(frame.topLeft());
    }
    w->show();
    // A window shown again is mapped anew, and the window manager forgets its state.
    if (m_topmost)
        FormTop::SetFormTop(w, 1);
    w->raise();
    w->activateWindow();
    return w;
}

void Form1::closeEvent(QCloseEvent *event)
{
    if (!m_ending)
        storePosition();
    event->accept();
}

void Form1::endSession()
{
    if (m_ending)
        return;
    close();
    // Also when a modal box is open, or the window was never shown and its closing quits nothing.
    QCoreApplication::quit();
}

void Form1::FormTop_ON_Click()
{
    // Where the platform cannot keep the window on top (Wayland), the marks and the panel show
    // the mode that is in force, not the one asked for.
    const bool on = FormTop::SetFormTop(this, 1) != 0;
    m_topmost = on;
    if (on)
        for (TableWindow *w : m_tableWindows)
            if (w)
                FormTop::SetFormTop(w, 1);
    setPanelText(2, on ? QStringLiteral("FormTop") : QString());
    m_formTopOn->setChecked(on);
    m_formTopOff->setChecked(!on);
}

void Form1::FormTop_OFF_Click()
{
    setPanelText(2, QString());
    FormTop::SetFormTop(this, 0);
    m_topmost = false;
    for (TableWindow *w : m_tableWindows)
        if (w)
            FormTop::SetFormTop(w, 0);
    m_formTopOn->setChecked(false);
    m_formTopOff->setChecked(true);
}

void Form1::About_Click()
{
    FormTop_OFF_Click();
    Form2 box(this);
    box.exec();
}
