#include "cellmenu.h"
#include "boundcell.h"
#include "copying.h"
#include "tablenavigator.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHash>
#include <QMenu>

namespace {

QHash<const QWidget *, TableOpener> &openers()
{
    static QHash<const QWidget *, TableOpener> byWindow;
    return byWindow;
}

// Watches the page, where a right click arrives once the control under the pointer has passed it
// on: a hover region in front of a cell must not keep the cell's menu from opening.
class CellMenu : public QObject
{
public:
    explicit CellMenu(const PageParts &page) : QObject(page.page), m_page(page)
    {
        page.page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return QObject::eventFilter(watched, event);
        const QPoint at = static_cast<QContextMenuEvent *>(event)->globalPos();
        for (BoundCell *cell : std::as_const(m_page.cells)) {
            if (cell->isVisible() && cell->rect().contains(cell->mapFromGlobal(at))) {
                open(cell, at);
                return true;
            }
        }
        return false;
    }

private:
    void open(BoundCell *cell, const QPoint &at)
    {
        const PageParts page = m_page;
        TableNavigator *navigator = copying::navigatorOf(page, cell);
        auto *menu = new QMenu(page.page);
        menu->setObjectName(QStringLiteral("cellMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction *value = menu->addAction(QStringLiteral("値をコピー"));
        value->setEnabled(navigator && navigator->showsValue(cell)); // a caption is no value
        connect(value, &QAction::triggered, menu, [page, cell] {
            copying::copyText(copying::valueText(page, cell));
        });
        QAction *size = menu->addAction(QStringLiteral("この寸法をすべてコピー"));
        size->setEnabled(navigator != nullptr);
        connect(size, &QAction::triggered, menu, [page, navigator] {
            copying::copyText(copying::sizeText(page, navigator));
        });
        QAction *drawing = menu->addAction(QStringLiteral("図をコピー"));
        connect(drawing, &QAction::triggered, menu, [page] { copying::copyPicture(page); });
        if (const TableOpener openTable = openers().value(page.page->window())) {
            QAction *table = menu->addAction(QStringLiteral("一覧表"));
            table->setShortcut(Qt::ControlModifier | Qt::Key_T);
            connect(table, &QAction::triggered, menu, [openTable, page] { openTable(page.page); });
        }
        menu->popup(at);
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
