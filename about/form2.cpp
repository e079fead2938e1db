#include "form2.h"
#include "config.h"
#include "excurl.h"
#include "layout.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

namespace {

// A label that reports a click (press and release inside it) with its array index.
class ClickLabel : public QLabel
{
public:
    ClickLabel(int index, std::function<void(int)> onClick, QWidget *parent)
        : QLabel(parent), m_index(index), m_onClick(std::move(onClick)) {}

protected:
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_onClick(m_index);
    }

private:
    int m_index;
    std::function<void(int)> m_onClick;
};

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

Form2::Form2(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("information"));
    setFixedSize(px(4815), px(6255 - shortenedBy));
    setSizeGripEnabled(false);
    setWindowIcon(QIcon()); // none of its own

    auto click = [this](int index) { Label13_Click(index); };
    for (const AboutLabel &def : labels) {
        const QString name = QString::fromLatin1(def.name);
        QLabel *label = name == QLatin1String("Label13(0)") ? new ClickLabel(0, click, this) : new QLabel(this);
        label->setObjectName(name);
        label->setText(QString::fromUtf8(def.text));
        label->setTextFormat(Qt::PlainText);
        label->setFont(pageFont(def.points));
        label->setFocusPolicy(Qt::NoFocus);
        if (def.centred) {
            label->setAlignment(Qt::AlignCenter);
            label->setGeometry(twipRect(def.x, def.y, def.w, def.h));
        } else {
            label->move(px(def.x), px(def.y));
            label->adjustSize();
        }
    }

    auto *link = new ClickLabel(7, click, this);
    m_link = link;
    link->setObjectName(QStringLiteral("Label13(7)"));
    link->setText(linkAddress());
    link->setTextFormat(Qt::PlainText);
    QFont linkFont = pageFont(selectorPt);
    linkFont.setUnderline(true);
    link->setFont(linkFont);
    QPalette pal = link->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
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
    cancel->setAutoDefault(false);
    cancel->setFocus();
    // Esc reaches QDialog::reject, the same as this button and the close box.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Form2::Label13_Click(int)
{
    // Whichever line was clicked, the address opened is the link's own text.
    ExcURL::openLink(m_link->text());
}

void Form2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the screen at every opening, not over the owner.
    QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
    const QRect avail = screen->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(avail.center());
    move(frame.topLeft());
}
