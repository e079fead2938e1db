#include "cellmenu.h"
#include "boundcell.h"
#include "copying.h"
#include "tablenavigator.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <functional>

namespace {

QHash<const QWidget *, TableOpener> &openers()
{
    static QHash<const QWidget *, TableOpener> byWindow;
    return byWindow;
}

// Watches the page, where a right click arrives once the control under the pointer has passed it
// on: a hover region in front of a cell must not keep the cell's menu from opening. And each
// cell, for the keys of a keyboard user standing on it.
class CellMenu : public QObject
{
public:
    explicit CellMenu(const PageParts &page) : QObject(page.page), m_page(page)
    {
        page.page->installEventFilter(this);
        for (BoundCell *cell : page.cells)
            cell->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            return cellKey(watched, static_cast<QKeyEvent *>(event));
        if (event->type() != QEvent::ContextMenu || watched != m_page.page)
            return QObject::eventFilter(watched, event);
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        if (menuEvent->reason() == QContextMenuEvent::Keyboard) {
            // The Menu key: for the cell the keyboard stands on, wherever the pointer is.
            auto *focused = qobject_cast<BoundCell *>(QApplication::focusWidget());
            if (!focused || !m_page.cells.contains(focused))
                return false;
            open(focused, true);
            return true;
        }
        const QPoint at = menuEvent->globalPos();
        for (BoundCell *cell : std::as_const(m_page.cells)) {
            if (cell->isVisible() && cell->rect().contains(cell->mapFromGlobal(at))) {
                open(cell, false, at);
                return true;
            }
        }
        return false;
    }

private:
    bool cellKey(QObject *watched, QKeyEvent *key)
    {
        auto *cell = qobject_cast<BoundCell *>(watched);
        const qsizetype index = m_page.cells.indexOf(cell);
        if (index < 0)
            return false;
        // The keypad's arrows are the screen reader's.
        if (key->modifiers() & Qt::KeypadModifier)
            return false;
        const Qt::KeyboardModifiers mods = key->modifiers();
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
            open(cell, true);
            return true;
        }
        if (mods != Qt::NoModifier)
            return false;
        qsizetype to = -1;
        switch (key->key()) {
        case Qt::Key_Right:
        case Qt::Key_Down:
            to = index + 1;
            break;
        case Qt::Key_Left:
        case Qt::Key_Up:
            to = index - 1;
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = m_page.cells.size() - 1;
            break;
        default:
            return false;
        }
        if (to >= 0 && to < m_page.cells.size())
            m_page.cells[to]->setFocus(Qt::OtherFocusReason);
        return true; // the ends stay where they are
    }

    struct Item {
        QString text;
        bool enabled;
        std::function<void()> run;
        QKeySequence shortcut; // shown beside the item; the window's own shortcut does the work
    };

    // `byKeyboard`: under the cell, with its first item current, so that a screen reader speaks
    // it; else at the pointer.
    void open(BoundCell *cell, bool byKeyboard, QPoint at = {})
    {
        if (QApplication::activePopupWidget())
            return; // the Menu key's own menu event, after its key opened this one
        const PageParts page = m_page;
        TableNavigator *navigator = copying::navigatorOf(page, cell);
        QList<Item> items = {
            {QStringLiteral("値をコピー"), navigator && navigator->showsValue(cell), // a caption is no value
             [page, cell] { copying::copyValue(page, cell); }, {}},
            {QStringLiteral("この寸法をすべてコピー"), navigator != nullptr,
             [page, navigator] { copying::copySize(page, navigator); }, {}},
            {QStringLiteral("図をコピー"), true, [page] { copying::copyPicture(page); }, {}},
        };
        if (const TableOpener openTable = openers().value(page.page->window()))
            items.append({QStringLiteral("一覧表"), true, [openTable, page] { openTable(page.page); },
                          QKeySequence(Qt::ControlModifier | Qt::Key_T)});
        auto *menu = new QMenu(page.page);
        menu->setObjectName(QStringLiteral("cellMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const Item &item : items) {
            QAction *action = menu->addAction(item.text);
            action->setEnabled(item.enabled);
            action->setShortcut(item.shortcut);
            connect(action, &QAction::triggered, menu, item.run);
        }
        menu->popup(byKeyboard ? cell->mapToGlobal(cell->rect().bottomLeft()) : at);
        // A screen reader's simulated click is a click too: with one running, an item is current.
        if (byKeyboard || QAccessible::isActive()) {
            QTimer::singleShot(100, menu, [menu] {
            for (QAction *action : menu->actions()) {
                if (action->isEnabled()) {
                    menu->setActiveAction(action);
                    break;
                }
            }
            });
        }
    }

    const PageParts m_page;
};

} // namespace

void installCellMenu(const PageParts &page)
{
    new CellMenu(page);
}

void setTableOpener(QWidget *window, TableOpener open)
{
    openers().insert(window, std::move(open));
    QObject::connect(window, &QObject::destroyed, QCoreApplication::instance(),
                     [window] { openers().remove(window); });
}

bool enterCells(const PageParts &page)
{
    if (page.cells.isEmpty())
        return false;
    page.cells.first()->setFocus(Qt::OtherFocusReason);
    return true;
}
