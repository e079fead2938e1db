#include "accessibility.h"
#include "boundcell.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QSet>

namespace {

QSet<const QObject *> &silenced()
{
    static QSet<const QObject *> widgets;
    return widgets;
}

// A cell is a read-only text: its name says what it is, its text is the value shown, which a
// screen reader reads through the text interface (AT-SPI has no other place for it).
class CellAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit CellAccessible(BoundCell *cell) : QAccessibleWidget(cell, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return shown();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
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

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (silenced().contains(object))
        return new SilentAccessible(widget);
    if (className == QLatin1String("BoundCell"))
        return new CellAccessible(static_cast<BoundCell *>(widget));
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

void silence(QWidget *widget)
{
    silenced().insert(widget);
    QObject::connect(widget, &QObject::destroyed, QCoreApplication::instance(),
                     [widget] { silenced().remove(widget); });
    takeOver<SilentAccessible>(widget);
}

} // namespace accessibility
