#include "tabcontrol.h"
#include "devicepixels.h"
#include "layout.h"
#include "textbox.h"

#include <QPainter>
#include <QStackedWidget>
#include <QTabBar>

namespace {

constexpr int tabHeight = 20; // 295 twips
constexpr int lowered = 2;    // how far the other tabs stand below the current one

// A strip of tabs drawn whole in their 20 pixels: the styles lay tabs out for their own
// paddings and would be cut at the bottom. The current tab stands up and opens into the page
// below, with a bar in the highlight colour along its top; the others stand lower and darker,
// closed by the page's top edge. Colours follow the desktop palette.
class TabStrip : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override
    {
        return QSize(QTabBar::tabSizeHint(index).width(), tabHeight);
    }
    QSize minimumTabSizeHint(int index) const override
    {
        return QSize(QTabBar::minimumTabSizeHint(index).width(), tabHeight);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QPalette &pal = palette();
        const QColor light = pal.color(QPalette::Light);
        const QColor dark = pal.color(QPalette::Dark);
        const QColor page = pal.color(QPalette::Window);
        const QColor other = pal.color(QPalette::Button).darker(112);
        for (int i = 0; i < count(); ++i) {
            const bool current = i == currentIndex();
            const QRect r = tabRect(i).adjusted(0, current ? 0 : lowered, 0, 0);
            const DevicePixels::Box box = DevicePixels::box(p, r);
            const QRect &d = box.rect;
            p.save();
            DevicePixels::toDevice(p);
            p.fillRect(d, current ? page : other);
            const int w = box.line;
            p.fillRect(QRect(d.left(), d.top(), d.width(), w), light);
            p.fillRect(QRect(d.left(), d.top(), w, d.height()), light);
            p.fillRect(QRect(d.right() - w + 1, d.top(), w, d.height()), dark);
            if (current)
                p.fillRect(QRect(d.left() + w, d.top(), d.width() - 2 * w, qRound(2 * box.ratio)), pal.color(QPalette::Highlight));
            else
                p.fillRect(QRect(d.left(), d.bottom() - w + 1, d.width(), w), light);
            p.restore();

            const QString caption = tabText(i);
            const QRectF room = QRectF(r).adjusted(2, current ? 2 : 1, -2, -1);
            QRectF ink;
            const QFont f = TextBox::fitted(caption, font(), room.size(), &ink);
            p.setFont(f);
            p.setPen(pal.color(QPalette::ButtonText));
            p.drawText(QPointF(room.center().x() - ink.center().x(),
                               TextBox::baselineWithin(room, ink, TextBox::centredBaseline(room, f))),
                       caption);
            if (current && hasFocus()) {
                QRectF focus(room.center().x() - ink.width() / 2 - 2, room.top() + 1, ink.width() + 4, room.height() - 1);
                p.setPen(QPen(pal.color(QPalette::ButtonText), 1, Qt::DotLine));
                p.drawRect(focus.toAlignedRect().adjusted(0, 0, -1, -1));
            }
        }
    }
};

} // namespace

TabControl::TabControl(QWidget *parent)
    : QWidget(parent), m_bar(new TabStrip(this)), m_stack(new QStackedWidget(this))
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
    // The page: a raised panel below the strip, whose top edge the current tab opens.
    QPainter p(this);
    const QPalette &pal = palette();
    const DevicePixels::Box box = DevicePixels::box(p, rect().adjusted(0, tabHeight - 1, 0, 0));
    p.save();
    DevicePixels::toDevice(p);
    p.fillRect(box.rect, pal.color(QPalette::Window));
    DevicePixels::frame(p, box.rect, box.line, pal.color(QPalette::Light), pal.color(QPalette::Dark));
    p.restore();
}
