#include "form1.h"
#include "accessibility.h"
#include "databasereader.h"
#include "drawingbox.h"
#include "fittingpages.h"
#include "formtop.h"
#include "form2.h"
#include "hintregion.h"
#include "keyboard.h"
#include "layout.h"
#include "nativepath.h"
#include "pipepage.h"
#include "settingsstore.h"
#include "tabcontrol.h"
#include "tablenavigator.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>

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

struct RegionDef {
    const char *name;
    int page;
    int x, y, w, h; // twips within the page's drawing area
    int z;          // stacking among the area's controls (layout.h)
    const char *hint;
};
// Hover regions over the thirteen drawings. On the elbow page the 45° and 180° regions lie behind
// every cell and text, the 90° one in front of all but the texts and cells beside its FL/FS pairs.
const RegionDef regions[] = {
    {"Image1", 0, 60, 60, 3255, 2895, 1, "配管用炭素鋼鋼管 SGP [JIS G 3452(1988)]"},
    {"Image2", 0, 3360, 60, 3255, 2895, 1, "配管用ｽﾃﾝﾚｽ鋼鋼管 SUS304Sch5～160 [JIS B 3459(1988)]"},
    {"Image3", 0, 60, 3000, 3255, 2895, 1, "圧力配管用炭素鋼鋼管 STPG38Sch10～80 [JIS G 3454(1988)]"},
    {"Image4", 0, 3360, 3000, 3255, 2895, 1, "高圧力配管用炭素鋼鋼管 STS38Sch40～160 [JIS B 3455(1988)]"},
    {"Image5", 1, 60, 60, 3255, 2895, 1, "レジューサ 同心１形 [JIS B 2311(1991)]"},
    {"Image6", 1, 3360, 60, 3255, 2895, 1, "レジューサ 同心２形 [JIS B 2311(1991)]"},
    {"Image7", 1, 60, 3000, 3255, 2895, 1, "レジューサ 偏芯１形 [JIS B 2311(1991)]"},
    {"Image8", 1, 3360, 3000, 3255, 2895, 1, "レジューサ 偏芯２形 [JIS B 2311(1991)]"},
    {"Image9", 2, 60, 60, 3255, 3075, -1, "４５°エルボ [JIS B 2311(1991)]"},
    {"Image10", 2, 3360, 60, 3255, 3075, 1, "９０°エルボ [JIS B 2311(1991)]"},
    {"Image11", 2, 60, 3180, 6555, 2715, -1, "１８０°エルボ [JIS B 2311(1991)]"},
    {"Image12", 3, 60, 60, 6555, 2895, 1, "同径チー [JIS B 2311(1991)]"},
    {"Image13", 3, 60, 3000, 6555, 3315, 1, "異径チー [JIS B 2311(1991)]"},
};

} // namespace

void Form1::setMessagePresenter(MessagePresenter show)
{
    presenter() = std::move(show);
}

QByteArray Form1::databasePath() const
{
    // The working directory, then the separator, then the name: joined as they stand. A file
    // given on the command line is taken as given, relative to the working directory.
    if (m_file.startsWith('/'))
        return m_file;
    const QByteArray folder = nativepath::workingDirectory();
    if (folder.isEmpty())
        return {};
    return nativepath::join(folder, m_file.isEmpty() ? QByteArrayLiteral("pipe.mdb") : m_file);
}

Form1::Form1(const QByteArray &databaseFile, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint),
      m_file(databaseFile), m_reader(new DatabaseReader(this)), m_tabs(new TabControl)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Orvanto【Tesmilo】 JIS B 2311,3455,3459  G 3452,3454"));

    auto *client = new QWidget;
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(px(6885), px(6855));
    m_tabs->setParent(client);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    m_tabs->setGeometry(0, 0, px(6855), px(6855));
    setCentralWidget(client);

    m_pipePage = new PipePage(m_reader);
    const PageParts pages[4] = {m_pipePage->parts(), createReducerPage(m_reader),
                                createElbowPage(m_reader), createTeePage(m_reader)};
    const char *const captions[4] = {"パイプ", "レジューサ", "エルボ", "チー・異径チー"};
    for (int i = 0; i < 4; ++i) {
        m_pages[i] = pages[i];
        m_tabs->addPage(pages[i].page, QString::fromUtf8(captions[i]));
        for (TableNavigator *nav : pages[i].navigators)
            m_navigators[m_navigatorCount++] = nav;
        addHintRegions(i, pages[i]);
    }
    m_tabs->setCurrentIndex(0);

    // The hidden quit button: behind the pipe drawing, never focused; Esc clicks it from any
    // control on any page.
    m_command1 = new QPushButton(QStringLiteral("終　了"), m_pipePage);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setGeometry(twipRect(3060, 3180, 795, 375));
    m_command1->setFocusPolicy(Qt::NoFocus);
    m_command1->stackUnder(m_pipePage->drawingBox());
    accessibility::silence(m_command1);
    connect(m_command1, &QPushButton::clicked, this, &Form1::endNow);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setObjectName(QStringLiteral("EscShortcut"));
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, m_command1, &QPushButton::click);

    buildMenus();
    buildStatusBar();
    new Keyboard(this, [this]() -> const PageParts & { return m_pages[m_tabs->currentIndex()]; });
    // A session that ends by quitting the program, not by closing its windows.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!m_ending)
            storePosition();
    });
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_tabs->tabBar()->setFocus();

    move(designPosition);
    Load();
}

Form1::~Form1() = default;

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
    connect(m_formTopOn, &QAction::triggered, this, &Form1::FormTop_ON_Click);
    connect(m_formTopOff, &QAction::triggered, this, &Form1::FormTop_OFF_Click);

    QMenu *help = bar->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    help->setObjectName(QStringLiteral("Help"));
    QAction *about = help->addAction(QStringLiteral("Orvantoについて"));
    about->setObjectName(QStringLiteral("About"));
    connect(about, &QAction::triggered, this, &Form1::About_Click);
}

void Form1::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    bar->setFixedSize(px(6885), px(315));
    bar->setContentsMargins(0, 0, 0, 0);
    // The panels stand at fixed places from the bar's left end; QStatusBar's own spacing would
    // push the second past the window's edge.
    auto *panels = new QWidget(bar);
    panels->setObjectName(QStringLiteral("panels"));
    const int widths[2] = {px(5630), px(1200)};
    int x = 0;
    for (int i = 0; i < 2; ++i) {
        auto *panel = new QLabel(panels);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setGeometry(x, 0, widths[i], px(315) - 2);
        x += widths[i] + 2;
        m_panels[i] = panel;
    }
    panels->setFixedSize(x, px(315) - 2);
    bar->addWidget(panels, 1);
}

void Form1::addHintRegions(int page, const PageParts &parts)
{
    QList<Layered> layers = parts.layers;
    for (const RegionDef &def : regions) {
        if (def.page != page)
            continue;
        auto *region = new HintRegion(QString::fromUtf8(def.hint), parts.area);
        region->setObjectName(QString::fromLatin1(def.name));
        region->setGeometry(twipRect(def.x, def.y, def.w, def.h));
        connect(region, &HintRegion::hinted, this, [this](const QString &hint) { setPanelText(1, hint); });
        layers.append(Layered{region, def.z});
    }
    restack(layers);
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

TableNavigator *Form1::navigator(int number) const
{
    return number >= 1 && number <= m_navigatorCount ? m_navigators[number - 1] : nullptr;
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
    move(restore(QStringLiteral("X1"), x()), y());
    move(x(), restore(QStringLiteral("Y1"), y()));
    m_framePosition = pos();

    m_pipePage->fillSelectors();

    const QString path = QFile::decodeName(databasePath());
    for (int n = 1; n <= 5; ++n)
        navigator(n)->setDatabasePath(path);
}

void Form1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    // X11 window managers may place the client area, not the frame, where a window asked to be
    // before it was mapped; once the frame is known, put the frame there.
    auto *placer = new QTimer(this);
    placer->setInterval(25);
    connect(placer, &QTimer::timeout, this, [this, placer, tries = 0]() mutable {
        if (frameGeometry() == geometry() && ++tries < 80)
            return; // not framed yet (or never, without a window manager)
        placer->deleteLater();
        if (pos() != m_framePosition)
            move(m_framePosition);
    });
    placer->start();
    // The tables are in place before the first frame is drawn; failures are reported once the
    // window stands, one box per navigator.
    openNavigators();
    // The icon needs Qt's SVG icon plugin, which costs more than the rest of the first frame;
    // the window manager takes it a moment later just as well.
    QTimer::singleShot(0, this, [this] { setWindowIcon(QIcon(QStringLiteral(":/assets/icon.svg"))); });
}

void Form1::openNavigators()
{
    QStringList failures;
    for (int n = 1; n <= 5; ++n) {
        const QString message = navigator(n)->Open();
        if (!message.isEmpty())
            failures << message;
    }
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

void Form1::storePosition()
{
    SettingsStore::SaveValue(appName, section, QStringLiteral("X1"), QString::number(x() * twipsPerPixel));
    SettingsStore::SaveValue(appName, section, QStringLiteral("Y1"), QString::number(y() * twipsPerPixel));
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
    setPanelText(2, QStringLiteral("FormTop"));
    FormTop::SetFormTop(this, 1);
    m_formTopOn->setChecked(true);
    m_formTopOff->setChecked(false);
}

void Form1::FormTop_OFF_Click()
{
    setPanelText(2, QString());
    FormTop::SetFormTop(this, 0);
    m_formTopOn->setChecked(false);
    m_formTopOff->setChecked(true);
}

void Form1::About_Click()
{
    FormTop_OFF_Click();
    Form2 box(this);
    box.exec();
}
