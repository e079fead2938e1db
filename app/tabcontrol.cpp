#include "tabcontrol.h"
#include "layout.h"

#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace {
constexpr int tabHeight = 20; // 295 twips
}

TabControl::TabControl(QWidget *parent)
    : QWidget(parent), m_bar(new QTabBar(this)), m_stack(new QStackedWidget(this))
{
    m_bar->setObjectName(QStringLiteral("tabs"));
    m_bar->setFont(pageFont(selectorPt));
    m_bar->setExpanding(true);
    m_bar->setDrawBase(false);
    m_bar->setUsesScrollButtons(false);
    m_bar->setElideMode(Qt::ElideNone);
    m_bar->setFocusPolicy(Qt::StrongFocus);
    connect(m_bar, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    // The strip stays above the pages, which reach up behind it.
    m_stack->lower();
    setFocusProxy(m_bar);
}

void TabControl::addPage(QWidget *page, const QString &caption)
{
    m_stack->addWidget(page);
    m_bar->addTab(caption);
}

QWidget *TabControl::page(int index) const
{
    return m_stack->widget(index);
}

int TabControl::currentIndex() const
{
    return m_bar->currentIndex();
}

void TabControl::setCurrentIndex(int index)
{
    m_bar->setCurrentIndex(index);
}

void TabControl::resizeEvent(QResizeEvent *)
{
    m_bar->setGeometry(0, 0, width(), tabHeight);
    m_stack->setGeometry(rect());
}

void TabControl::paintEvent(QPaintEvent *)
{
    // The page frame below the strip, as a tab widget draws it.
    QPainter p(this);
    QStyleOptionTabWidgetFrame opt;
    opt.initFrom(this);
    opt.rect = rect().adjusted(0, tabHeight - 1, 0, 0);
    opt.shape = QTabBar::RoundedNorth;
    opt.tabBarSize = m_bar->sizeHint();
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, this);
}
