#include "form1.h"
#include "databasereader.h"
#include "drawingbox.h"
#include "fittingpages.h"
#include "formtop.h"
#include "form2.h"
#include "hintregion.h"
#include "layout.h"
#include "nativepath.h"
#include "pipepage.h"
#include "settingsstore.h"
#include "tabcontrol.h"
#include "tablenavigator.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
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
    int x, y, w, h;
    const char *hint;
};
// Hover regions over the thirteen drawings, in twips within each drawing area.
const RegionDef regions[] = {
    {"Image1", 0, 60, 60, 3255, 2895, "配管用炭素鋼鋼管 SGP [JIS G 3452(1988)]"},
    {"Image2", 0, 3360, 60, 3255, 2895, "配管用ｽﾃﾝﾚｽ鋼鋼管 SUS304Sch5～160 [JIS B 3459(1988)]"},
    {"Image3", 0, 60, 3000, 3255, 2895, "圧力配管用炭素鋼鋼管 STPG38Sch10～80 [JIS G 3454(1988)]"},
    {"Image4", 0, 3360, 3000, 3255, 2895, "高圧力配管用炭素鋼鋼管 STS38Sch40～160 [JIS B 3455(1988)]"},
    {"Image5", 1, 60, 60, 3255, 2895, "レジューサ 同心１形 [JIS B 2311(1991)]"},
    {"Image6", 1, 3360, 60, 3255, 2895, "レジューサ 同心２形 [JIS B 2311(1991)]"},
    {"Image7", 1, 60, 3000, 3255, 2895, "レジューサ 偏芯１形 [JIS B 2311(1991)]"},
    {"Image8", 1, 3360, 3000, 3255, 2895, "レジューサ 偏芯２形 [JIS B 2311(1991)]"},
    {"Image9", 2, 60, 60, 3255, 3075, "４５°エルボ [JIS B 2311(1991)]"},
    {"Image10", 2, 3360, 60, 3255, 3075, "９０°エルボ [JIS B 2311(1991)]"},
    {"Image11", 2, 60, 3180, 6555, 2715, "１８０°エルボ [JIS B 2311(1991)]"},
    {"Image12", 3, 60, 60, 6555, 2895, "同径チー [JIS B 2311(1991)]"},
    {"Image13", 3, 60, 3000, 6555, 3315, "異径チー [JIS B 2311(1991)]"},
};

// Controls that stand in front of the hover regions, per page; everything else lies behind.
const char *const inFrontOfRegions[][16] = {
    {"Combo1", "Combo2", "Combo3"},
    {},
    {"Label0(24)", "Label0(23)", "Label0(22)", "Label0(21)", "Label18(11)", "Label18(10)", "Label18(9)",
     "Label0(18)", "Label0(17)"},
    {"Data4", "Data5", "Label0(20)", "Label0(19)", "Label19(0)", "Label19(1)", "Label19(2)", "Label19(3)",
     "Label19(4)", "Label19(5)", "Label19(6)", "Label19(8)", "Label19(9)"},
};
// On the elbow page two regions lie behind every cell and text.
const char *const behindEverything[] = {"Image9", "Image11"};

} // namespace

void Form1::setMessagePresenter(MessagePresenter show)
{
    presenter() = std::move(show);
}

QByteArray Form1::databasePath()
{
    // The working directory, then the separator, then the name: joined as they stand. Without a
    // working directory there is no path at all, never one in another folder.
    const QByteArray dir = nativepath::workingDirectory();
    return dir.isEmpty() ? QByteArray() : nativepath::join(dir, "pipe.mdb");
}

Form1::Form1(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint),
      m_reader(new DatabaseReader(this)), m_tabs(new TabControl)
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
    m_tabs->addPage(m_pipePage, QStringLiteral("パイプ"));
    m_tabs->addPage(createReducerPage(m_reader), QStringLiteral("レジューサ"));
    m_tabs->addPage(createElbowPage(m_reader), QStringLiteral("エルボ"));
    m_tabs->addPage(createTeePage(m_reader), QStringLiteral("チー・異径チー"));
    m_tabs->setCurrentIndex(0);

    // The hidden quit button: behind the pipe drawing, never focused; Esc clicks it from any
    // control on any page.
    m_command1 = new QPushButton(QStringLiteral("終　了"), m_pipePage);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setGeometry(twipRect(3060, 3180, 795, 375));
    m_command1->setFocusPolicy(Qt::NoFocus);
    m_command1->stackUnder(m_pipePage->drawingBox());
    connect(m_command1, &QPushButton::clicked, this, &Form1::endNow);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setObjectName(QStringLiteral("EscShortcut"));
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, m_command1, &QPushButton::click);

    addHintRegions();
    buildMenus();
    buildStatusBar();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_tabs->tabBar()->setFocus();

    move(designPosition);
    connect(m_reader, &DatabaseReader::tableRead, this, &Form1::openNavigators);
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

void Form1::addHintRegions()
{
    QList<QWidget *> areas;
    for (int page = 0; page < 4; ++page)
        areas << m_tabs->page(page)->findChild<DrawingBox *>()->area();
    for (const RegionDef &def : regions) {
        auto *region = new HintRegion(QString::fromUtf8(def.hint), areas[def.page]);
        region->setObjectName(QString::fromLatin1(def.name));
        region->setGeometry(twipRect(def.x, def.y, def.w, def.h));
        region->raise();
        connect(region, &HintRegion::hinted, this, [this](const QString &hint) { setPanelText(1, hint); });
    }
    for (int page = 0; page < 4; ++page) {
        for (const char *name : inFrontOfRegions[page]) {
            if (!name)
                break;
            if (auto *w = m_tabs->page(page)->findChild<QWidget *>(QString::fromLatin1(name)))
                w->raise();
        }
    }
    for (const char *name : behindEverything)
        areas[2]->findChild<QWidget *>(QString::fromLatin1(name))->lower();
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

bool Form1::navigatorsOpen() const
{
    for (int n = 1; n <= 5; ++n)
        if (!navigator(n)->isOpen())
            return false;
    return true;
}

TableNavigator *Form1::navigator(int number) const
{
    return findChild<TableNavigator *>(QStringLiteral("Data%1").arg(number));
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

    const QByteArray path = databasePath();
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
    // Tables read before the window was shown open now, the others as they arrive; failures are
    // reported once the window stands, one box per navigator.
    openNavigators();
    // The icon needs Qt's SVG icon plugin, which costs more than the rest of the first frame;
    // the window manager takes it a moment later just as well.
    QTimer::singleShot(0, this, [this] { setWindowIcon(QIcon(QStringLiteral(":/assets/icon.svg"))); });
}

void Form1::openNavigators()
{
    if (!m_opened)
        return;
    QStringList failures;
    for (int n = 1; n <= 5; ++n) {
        TableNavigator *nav = navigator(n);
        if (nav->isOpen())
            continue;
        const QString message = nav->Open();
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

void Form1::closeEvent(QCloseEvent *event)
{
    if (!m_ending) {
        SettingsStore::SaveValue(appName, section, QStringLiteral("X1"), QString::number(x() * twipsPerPixel));
        SettingsStore::SaveValue(appName, section, QStringLiteral("Y1"), QString::number(y() * twipsPerPixel));
    }
    event->accept();
}

void Form1::FormTop_ON_Click()
{
    setPanelText(2, QStringLiteral("FormTop"));
    const qint32 result = FormTop::SetFormTop(this, 1);
    Q_UNUSED(result);
    m_formTopOn->setChecked(true);
    m_formTopOff->setChecked(false);
}

void Form1::FormTop_OFF_Click()
{
    setPanelText(2, QString());
    const qint32 result = FormTop::SetFormTop(this, 0);
    Q_UNUSED(result);
    m_formTopOn->setChecked(false);
    m_formTopOff->setChecked(true);
}

void Form1::About_Click()
{
    FormTop_OFF_Click();
    Form2 box(this);
    box.exec();
}
