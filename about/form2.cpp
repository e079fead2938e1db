#include "form2.h"
#include "config.h"
#include "accessibility.h"
#include "excurl.h"
#include "layout.h"
#include "statictext.h"
#include "windowcalls.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <cmath>

namespace {

// A label of the Label13 array that reports a click (press and release inside it). The second
// press of a double click is no click of its own: one opening of the page per click.
class ClickLabel : public QLabel
{
public:
    ClickLabel(std::function<void()> onClick, QWidget *parent)
        : QLabel(parent), m_onClick(std::move(onClick)) {}

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        m_pressed = e->button() == Qt::LeftButton;
        e->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        const bool click = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
        m_pressed = false;
        if (click)
            m_onClick();
    }
    // The link for a keyboard user: Enter or Space opens it, as a click does.
    void keyPressEvent(QKeyEvent *e) override
    {
        const int key = e->key();
        if (e->modifiers() & ~Qt::KeypadModifier
            || (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space)) {
            QLabel::keyPressEvent(e);
            return;
        }
        if (!e->isAutoRepeat())
            m_onClick();
        e->accept();
    }
    void paintEvent(QPaintEvent *e) override
    {
        QLabel::paintEvent(e);
        if (!hasFocus())
            return;
        QStylePainter p(this);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }

private:
    bool m_pressed = false;
    std::function<void()> m_onClick;
};

// WCAG's relative luminance and contrast ratio.
qreal luminance(const QColor &c)
{
    auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

qreal contrast(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The link's pure blue where it reads on the dialog's background; on a dark one, the palette's
// link colour, lightened until it reads.
QColor linkColour(const QPalette &palette)
{
    const QColor background = palette.color(QPalette::Window);
    const QColor blue(0, 0, 255);
    if (contrast(blue, background) >= 4.5)
        return blue;
    QColor c = palette.color(QPalette::Link);
    for (int i = 0; i < 20 && contrast(c, background) < 4.5; ++i)
        c = luminance(background) < 0.5 ? c.lighter(115) : c.darker(115);
    return c;
}

struct AboutLabel {
    const char *name;
    const char *text;
    int x, y, w, h; // twips
    bool centred;   // a fixed box with the text centred; else sized to the text
    qreal points;
};

const AboutLabel labels[] = {
    {"Label3", "Orvantoシリーズ", 1260, 240, 2280, 240, false, markPt},
    {"Label1", "Tesmilo", 540, 600, 3720, 240, true, markPt},
    {"Label13(0)", "JIS B 3459(1988)", 540, 900, 3720, 240, true, markPt},
    {"Label14", "JIS G 3452(1988)", 540, 1140, 3720, 240, true, markPt},
    {"Label15", "JIS G 3454(1988)", 540, 1380, 3720, 240, true, markPt},
    {"Label16", "JIS B 3455(1988)", 540, 1620, 3720, 240, true, markPt},
    {"Label17", "JIS B 2311(1991)", 540, 1860, 3720, 240, true, markPt},
    {"Label4", "Vre " PIPE_VERSION, 2040, 2100, 840, 240, false, markPt},
};

// The empty band between the separator and the button is taken out of the box.
constexpr int shortenedBy = 2160;

} // namespace

QString Form2::linkAddress()
{
    return QStringLiteral(PIPE_HOME_URL);
}

QStringList Form2::standards()
{
    QStringList list;
    for (const AboutLabel &def : labels)
        if (qstrncmp(def.text, "JIS ", 4) == 0)
            list << QString::fromUtf8(def.text);
    return list;
}

Form2::Form2(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("information"));
    setFixedSize(px(4815), px(6255 - shortenedBy));
    setSizeGripEnabled(false);
    setWindowIcon(QIcon()); // none of its own

    auto click = [this] { Label13_Click(); };
    for (const AboutLabel &def : labels) {
        const QString name = QString::fromLatin1(def.name);
        const QString text = QString::fromUtf8(def.text);
        QLabel *label = nullptr;
        if (def.centred) {
            label = name == QLatin1String("Label13(0)") ? new ClickLabel(click, this) : new QLabel(this);
            label->setText(text);
            label->setTextFormat(Qt::PlainText);
            label->setFont(pageFont(def.points));
            label->setAlignment(Qt::AlignCenter);
            label->setGeometry(twipRect(def.x, def.y, def.w, def.h));
        } else {
            // Sized to its text, which no installed face draws as wide as the design font did:
            // it keeps the design's centre, on the box's centre line, rather than its left edge.
            auto *title = new StaticText(text, def.points, twipRect(def.x, def.y, def.w, def.h), this);
            title->setGrowsFromCentre(true);
            label = title;
        }
        label->setObjectName(name);
        label->setFocusPolicy(Qt::NoFocus);
        // A screen reader reads a dialog's texts of three words or more when it opens: the
        // program's title says its version too.
        if (name == QLatin1String("Label1"))
            label->setAccessibleName(text + QStringLiteral(" Vre " PIPE_VERSION));
    }

    auto *link = new ClickLabel(click, this);
    m_link = link;
    link->setObjectName(QStringLiteral("Label13(7)"));
    link->setText(linkAddress());
    link->setTextFormat(Qt::PlainText);
    // Tab reaches it after the button, which keeps the focus when the box opens.
    link->setFocusPolicy(Qt::TabFocus);
    accessibility::describeLink(link, click);
    QFont linkFont = pageFont(selectorPt);
    linkFont.setUnderline(true);
    link->setFont(linkFont);
    QPalette pal = link->palette();
    pal.setColor(QPalette::WindowText, linkColour(palette()));
    link->setPalette(pal);
    link->move(px(840), px(2760));
    link->adjustSize();

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(twipRect(180, 3060, 4515, 75));

    auto *cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("Command1"));
    cancel->setGeometry(twipRect(2640, 5700 - shortenedBy, 975, 375));
    // Return and Enter press it, as a click does.
    cancel->setDefault(true);
    cancel->setFocus();
    // Esc reaches QDialog::reject, the same as this button and the close box.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Form2::Label13_Click()
{
    // Whichever of the array's lines was clicked, the address opened is the link's own text.
    ExcURL::openLink(m_link->text());
}

void Form2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The frame centred on the screen at every opening, not over the owner. Until the box is
    // first shown Qt knows no frame; the window manager tells it in advance where it can.
    QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
    const QRect avail = screen->availableGeometry();
    const QRect inner = geometry();
    const QRect known = frameGeometry();
    QMargins frame(inner.left() - known.left(), inner.top() - known.top(), known.right() - inner.right(),
                   known.bottom() - inner.bottom());
    std::optional<QMargins> asked;
    if (frame.isNull())
        asked = WindowCalls::frameExtents(windowHandle());
    if (asked)
        frame = *asked;
    QRect outer = inner.marginsAdded(frame);
    outer.moveCenter(avail.center());
    // Qt places the frame where it knows one; else it places the inner area.
    move(asked ? outer.topLeft() + QPoint(frame.left(), frame.top()) : outer.topLeft());
}
