// The window's keys besides its menus': stepping the current page's navigator, jumping to a
// nominal size by typing it, copying the current size or the drawing, and Down from the tab
// strip onto the page's cells. They work wherever the focus is in the window; an open list or
// menu keeps its own keys, Esc included, a modal box keeps them all, and the keypad's stepping
// keys are left to the screen reader.
#pragma once

#include <QKeySequence>
#include <QObject>

#include <functional>

struct PageParts;
class QKeyEvent;
class TableNavigator;

class Keyboard : public QObject
{
    Q_OBJECT
public:
    // `currentPage` tells which page is in front. On the tee page the keys act on the equal
    // tee, and with Shift on the reducing tee.
    Keyboard(QWidget *window, std::function<const PageParts &()> currentPage);

    // A typed size can be as long as "1 1/4x1"; the next key after this pause starts anew.
    static constexpr int typingPauseMs = 1000;
    // The size a typed key moved to is spoken once the keys after it have been echoed.
    static constexpr int typingSettleMs = 350;

    // How a typed size that matches no row is answered; the system's beep unless replaced
    // (tests count them instead).
    static void setBeeper(std::function<void()> beep);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TableNavigator *navigator(bool shifted) const;
    bool isKeypadStep(const QKeyEvent *key) const;
    bool isTabStrip(const QObject *watched) const;
    bool takesText(const QObject *receiver, const QKeyEvent *event, qint64 at) const;
    bool continues(qint64 at) const;
    void type(const QString &text, qint64 at);

    QWidget *m_window;
    std::function<const PageParts &()> m_currentPage;
    QList<QKeySequence> m_keys;

    // The search being typed: its text, when its last key came, the page it is on, the rows the
    // page's navigators stood on before it began, and the navigator it moved last.
    QString m_typed;
    qint64 m_lastKeyAt = 0;
    const QWidget *m_typedOn = nullptr;
    QList<int> m_rowsBefore;
    int m_moved = -1;
};

// Moves `navigator` to the first size that begins with `typed`, compared as typing in the window
// compares; no match beeps, as there, and leaves the row. Returns whether it matched.
bool jumpToTypedSize(TableNavigator *navigator, const QString &typed);
