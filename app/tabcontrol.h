// The tab control of the main window: one row of tabs over a stack of pages. Each page spans the
// whole control, so controls on a page are placed in the control's own coordinates, tab strip
// included, as the page layouts are written.
#pragma once

#include <QWidget>

class QStackedWidget;
class QTabBar;

class TabControl : public QWidget
{
    Q_OBJECT
public:
    explicit TabControl(QWidget *parent = nullptr);

    // Adds a page; its geometry becomes the control's whole area.
    void addPage(QWidget *page, const QString &caption);
    QTabBar *tabBar() const { return m_bar; }
    QWidget *page(int index) const;
    int currentIndex() const;
    void setCurrentIndex(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QTabBar *m_bar;
    QStackedWidget *m_stack;
};
