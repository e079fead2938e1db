/*
 * Draws unchecked checkable menu items as plain items by wrapping the application's style in a
 * proxy, and gives a menu one such proxy of its own.
 */
#include "menumarks.h"

#include <QApplication>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

class MarkOnlyChecked : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element == CE_MenuItem && item && item->checkType != QStyleOptionMenuItem::NotCheckable && !item->checked) {
            QStyleOptionMenuItem plain(*item);
            // Only the check type changes; text, icon and state reach the base style as they came.
            plain.checkType = QStyleOptionMenuItem::NotCheckable;
            QProxyStyle::drawControl(element, &plain, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

void markOnlyCheckedItems(QMenu *menu)
{
    // A fresh instance of the application's style: a proxy takes ownership of its base.
    auto *style = new MarkOnlyChecked(QApplication::style()->name());
    // Parented to the menu, the style is deleted with it; each call makes a new one.
    style->setParent(menu);
    menu->setStyle(style);
}
