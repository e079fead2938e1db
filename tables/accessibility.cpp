#include "accessibility.h"
#include "boundcell.h"
#include "layout.h"
#include "tablenavigator.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QHash>
#include <QSet>
#include <QTabBar>
#include <QTimer>

#include <algorithm>

namespace {

QSet<const QObject *> &silenced()
{
    static QSet<const QObject *> widgets;
    return widgets;
}

// A cell is a read-only text. Screen readers speak a label by its name and nothing else (Orca
// reads neither its value nor, without real character boxes, its text), so the name carries
// the value; the value and the text are the value alone, for those that read them.
class CellAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit CellAccessible(BoundCell *cell) : QAccessibleWidget(cell, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return accessibility::spokenCell(static_cast<const BoundCell *>(widget()));
        if (t == QAccessible::Value)
            return shown();
        return QAccessibleWidget::text(t);
    }

    // A keyboard user can stand on a cell (the page's arrow keys), never Tab to one.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.focusable = true;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // Nothing in a cell can be selected or has a cursor.
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        return shown().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    QString shown() const { return static_cast<BoundCell *>(widget())->text(); }
};

// Still a part of the window, but not one a reader of the screen should hear of.
class SilentAccessible : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
    QStringList actionNames() const override { return {}; }
};

int settlingMs = 0;

// Shown for an instant with what is to be said. Orca 43 speaks a notification as it appears,
// wherever the focus is; it ignores changes to anything the user does not stand on.
//
// When a menu or a list closes, the window is activated again a moment later, and Orca then
// speaks the window's title over whatever it was saying: what comes right after a popup waits
// for that activation (or, where none comes, for a short while).
class Announcement : public QWidget
{
public:
    explicit Announcement(QWidget *window) : QWidget(window)
    {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, 0, 0);
        hide();
        m_wait.setSingleShot(true);
        connect(&m_wait, &QTimer::timeout, this, &Announcement::flush);
        qApp->installEventFilter(this);
    }

    void say(const QString &text)
    {
        m_pending = text;
        if (settlingMs > 0)
            m_wait.start(std::max(settlingMs, m_wait.isActive() ? m_wait.remainingTime() : 0));
        else if (!m_wait.isActive())
            flush();
    }
    QString text() const { return m_text; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->windowType() == Qt::Popup)
            m_wait.start(activationWaitMs);
        else if (event->type() == QEvent::WindowActivate && watched == window() && m_wait.isActive())
            QTimer::singleShot(0, this, [this] {
                m_wait.stop();
                flush();
            });
        return false;
    }

private:
    static constexpr int activationWaitMs = 400;

    void flush()
    {
        if (m_pending.isEmpty())
            return;
        hide();
        m_text = m_pending;
        m_pending.clear();
        show();
    }

    QString m_text;
    QString m_pending;
    QTimer m_wait;
};

// A label that opens a web page: a link, which a screen reader can also open.
class LinkAccessible : public QAccessibleWidget
{
public:
    LinkAccessible(QWidget *w, std::function<void()> open)
        : QAccessibleWidget(w, QAccessible::Link), m_open(std::move(open))
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name || t == QAccessible::Value)
            return widget()->property("text").toString();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            m_open();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    std::function<void()> m_open;
};

QHash<const QObject *, std::function<void()>> &links()
{
    static QHash<const QObject *, std::function<void()>> opens;
    return opens;
}

class AnnouncementAccessible : public QAccessibleWidget
{
public:
    explicit AnnouncementAccessible(Announcement *w) : QAccessibleWidget(w, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? static_cast<const Announcement *>(widget())->text() : QString();
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = false;
        return s;
    }
    QStringList actionNames() const override { return {}; }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (silenced().contains(object))
        return new SilentAccessible(widget);
    if (className == QLatin1String("BoundCell"))
        return new CellAccessible(static_cast<BoundCell *>(widget));
    if (const auto link = links().constFind(object); link != links().cend())
        return new LinkAccessible(widget, *link);
    if (auto *announcement = dynamic_cast<Announcement *>(widget))
        return new AnnouncementAccessible(announcement);
    return nullptr;
}

// Qt makes a widget's interface, and keeps it, as soon as the widget reports a change of its
// text, which happens while the widget is being built: one made before the factory knew of the
// widget is dropped, so that the next question comes to the factory.
template<typename Ours>
void takeOver(QWidget *widget)
{
    QAccessible::installFactory(factory);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    if (iface && !dynamic_cast<Ours *>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

} // namespace

namespace accessibility {

void describeCell(BoundCell *cell, const QString &meaning)
{
    cell->setAccessibleName(meaning);
    takeOver<CellAccessible>(cell);
}

QString spokenCell(const BoundCell *cell)
{
    const QString meaning = cell->accessibleName();
    const QString shown = cell->text();
    // A caption is the symbol the meaning already ends with.
    if (shown.isEmpty() || shown == cell->caption())
        return meaning;
    return meaning + QLatin1Char(' ') + shown;
}

QString spokenSize(const TableNavigator *navigator)
{
    const int row = navigator->currentRow();
    if (row < 0)
        return {};
    QStringList words;
    for (const auto &[column, letter] : {std::pair{"Ａ", 'A'}, std::pair{"Ｂ", 'B'}}) {
        const QString value = navigator->text(row, QString::fromUtf8(column)).trimmed();
        if (!value.isEmpty())
            words << value + QLatin1Char(letter);
    }
    return words.join(QLatin1Char(' '));
}

void announce(QWidget *window, const QString &text)
{
    if (text.isEmpty())
        return;
    window = window->window();
    Announcement *announcement = nullptr;
    for (QObject *child : window->children())
        if ((announcement = dynamic_cast<Announcement *>(child)))
            break;
    if (!announcement) {
        announcement = new Announcement(window);
        takeOver<AnnouncementAccessible>(announcement);
    }
    announcement->say(text);
}

Settling::Settling(int ms) : m_previous(settlingMs)
{
    settlingMs = ms;
}

Settling::~Settling()
{
    settlingMs = m_previous;
}

void speakSteps(QTabBar *tabs, int index, const PageParts &page)
{
    const QString caption = tabs->tabText(index);
    const QList<TableNavigator *> navigators = page.navigators;
    const bool several = navigators.size() > 1;
    // With two tables on the page, each size is told with its table's name.
    auto sizeOf = [several](const TableNavigator *navigator) {
        const QString size = spokenSize(navigator);
        if (!several || size.isEmpty())
            return size;
        return navigator->tableName() + QLatin1Char(' ') + size;
    };
    auto nameTab = [tabs, index, caption, navigators, sizeOf] {
        QStringList words{caption};
        for (const TableNavigator *navigator : navigators)
            words << sizeOf(navigator);
        words.removeAll(QString());
        tabs->setAccessibleTabName(index, words.join(QLatin1Char(' ')));
    };
    const QList<BoundCell *> cells = page.cells;
    for (TableNavigator *navigator : navigators) {
        QObject::connect(navigator, &TableNavigator::currentRowChanged, tabs, nameTab);
        QObject::connect(navigator, &TableNavigator::stepped, tabs, [navigator, cells, sizeOf] {
            QString text = sizeOf(navigator);
            auto *focused = qobject_cast<BoundCell *>(QApplication::focusWidget());
            if (focused && cells.contains(focused) && navigator->binds(focused))
                text += QLatin1Char(' ') + spokenCell(focused);
            announce(navigator, text);
        });
    }
    nameTab();
}

void describeLink(QWidget *label, std::function<void()> open)
{
    links().insert(label, std::move(open));
    QObject::connect(label, &QObject::destroyed, QCoreApplication::instance(),
                     [label] { links().remove(label); });
    takeOver<LinkAccessible>(label);
}

void silence(QWidget *widget)
{
    silenced().insert(widget);
    QObject::connect(widget, &QObject::destroyed, QCoreApplication::instance(),
                     [widget] { silenced().remove(widget); });
    takeOver<SilentAccessible>(widget);
}

} // namespace accessibility
