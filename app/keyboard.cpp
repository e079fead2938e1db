#include "keyboard.h"
#include "accessibility.h"
#include "cellmenu.h"
#include "copying.h"
#include "layout.h"
#include "tablenavigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenuBar>
#include <QShortcut>
#include <QTabBar>

namespace {

std::function<void()> &beeper()
{
    static std::function<void()> beep = [] { QApplication::beep(); };
    return beep;
}

struct StepKey {
    QKeyCombination key; // with Shift, the same move of the page's second navigator
    void (TableNavigator::*move)();
};
const StepKey steps[] = {
    {Qt::Key_PageDown, &TableNavigator::MoveNext},
    {Qt::Key_PageUp, &TableNavigator::MovePrevious},
    {Qt::ControlModifier | Qt::Key_Home, &TableNavigator::MoveFirst},
    {Qt::ControlModifier | Qt::Key_End, &TableNavigator::MoveLast},
};

QKeySequence withShift(QKeyCombination key, bool shifted)
{
    return shifted ? QKeySequence(QKeyCombination(key.keyboardModifiers() | Qt::ShiftModifier, key.key()))
                   : QKeySequence(key);
}

// Sizes compare as the user writes them: full-width and half-width alike ("１００" is "100"),
// and "x", "X", "ｘ" and "×" alike.
QString typedForm(const QString &text)
{
    QString key = text.normalized(QString::NormalizationForm_KC).toLower();
    key.replace(QChar(0x00D7), QLatin1Char('x'));
    return key;
}

// The first row whose Ａ, or failing that whose Ｂ, begins with `typed`; -1 if none.
int findSize(const TableNavigator *navigator, const QString &typed)
{
    for (const QString &column : {QStringLiteral("Ａ"), QStringLiteral("Ｂ")}) {
        // A table without the column shows nothing to find, however many rows it has.
        if (!navigator->hasColumn(column))
            continue;
        for (int row = 0; row < navigator->rowCount(); ++row)
            if (typedForm(navigator->text(row, column)).startsWith(typed))
                return row;
    }
    return -1;
}

// Key events from test tools and some input methods carry no time of their own.
qint64 now()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

void Keyboard::setBeeper(std::function<void()> beep)
{
    beeper() = std::move(beep);
}

Keyboard::Keyboard(QWidget *window, std::function<const PageParts &()> currentPage)
    : QObject(window), m_window(window), m_currentPage(std::move(currentPage))
{
    for (const StepKey &step : steps) {
        for (bool shifted : {false, true}) {
            m_keys << withShift(step.key, shifted);
            auto *shortcut = new QShortcut(m_keys.last(), window);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, step, shifted] {
                if (TableNavigator *n = navigator(shifted))
                    (n->*step.move)();
            });
        }
    }
    for (bool shifted : {false, true}) {
        m_keys << withShift(Qt::ControlModifier | Qt::Key_C, shifted);
        auto *copy = new QShortcut(m_keys.last(), window);
        copy->setContext(Qt::WindowShortcut);
        connect(copy, &QShortcut::activated, this, [this, shifted] {
            if (TableNavigator *n = navigator(shifted))
                copying::copySize(m_currentPage(), n);
        });
    }
    m_keys << QKeySequence(Qt::ControlModifier | Qt::Key_D);
    auto *picture = new QShortcut(m_keys.last(), window);
    picture->setContext(Qt::WindowShortcut);
    connect(picture, &QShortcut::activated, this, [this] {
        if (m_currentPage().area)
            copying::copyPicture(m_currentPage());
    });
    // Text reaches the focused control before the window; the search must see it first.
    qApp->installEventFilter(this);
}

TableNavigator *Keyboard::navigator(bool shifted) const
{
    const QList<TableNavigator *> &navigators = m_currentPage().navigators;
    if (navigators.isEmpty())
        return nullptr;
    return shifted ? navigators.last() : navigators.first();
}

bool Keyboard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && isKeypadStep(static_cast<QKeyEvent *>(event))) {
        // Qt would take the keypad's Page Down for the main block's; the keypad belongs to the
        // screen reader (Orca's flat review), so it passes on as a key.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride && QApplication::activePopupWidget()) {
        // Qt would let the window's shortcuts fire while a list or a menu is open: Esc would end
        // the program, Page Down step the navigator. The open popup gets these keys instead.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Cancel) || m_keys.contains(QKeySequence(key->keyCombination()))) {
            event->accept();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier && isTabStrip(watched))
        return enterCells(m_currentPage());
    const qint64 at = key->timestamp() ? qint64(key->timestamp()) : now();
    if (!takesText(watched, key, at))
        return false;
    if (!key->isAutoRepeat()) // a held key would only spell a size that does not exist
        type(key->text(), at);
    return true;
}

bool Keyboard::isKeypadStep(const QKeyEvent *key) const
{
    if (!(key->modifiers() & Qt::KeypadModifier))
        return false;
    const QKeyCombination plain(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
    return m_keys.contains(QKeySequence(plain));
}

bool Keyboard::isTabStrip(const QObject *watched) const
{
    auto *bar = qobject_cast<const QTabBar *>(watched);
    return bar && bar->window() == m_window;
}

bool Keyboard::continues(qint64 at) const
{
    return !m_typed.isEmpty() && at >= m_lastKeyAt && at - m_lastKeyAt <= typingPauseMs
        && m_typedOn == m_currentPage().page;
}

bool Keyboard::takesText(const QObject *receiver, const QKeyEvent *event, qint64 at) const
{
    auto *widget = qobject_cast<const QWidget *>(receiver);
    if (!widget || widget->window() != m_window)
        return false; // another window: a list, a menu, the About box
    // The menu bar's own letters while it is in keyboard mode; a text field's typing.
    if (qobject_cast<const QMenuBar *>(widget) || widget->testAttribute(Qt::WA_InputMethodEnabled))
        return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!c.isPrint())
            return false;
    // A space only goes on with a size ("1 1/2"); alone it is the focused control's.
    return text != QLatin1String(" ") || continues(at);
}

void Keyboard::type(const QString &text, qint64 at)
{
    const PageParts &page = m_currentPage();
    if (!continues(at)) {
        m_typed.clear();
        m_typedOn = page.page;
        m_moved = -1;
        m_rowsBefore.clear();
        for (const TableNavigator *n : page.navigators)
            m_rowsBefore << n->currentRow();
    }
    m_lastKeyAt = at;
    m_typed += text;
    // The page's navigators in order: on the tee page the equal tee, unless only a reducing
    // tee's size begins so ("100x").
    const QString wanted = typedForm(m_typed);
    const accessibility::Settling settling(typingSettleMs);
    for (int i = 0; i < page.navigators.size(); ++i) {
        const int row = findSize(page.navigators[i], wanted);
        if (row < 0)
            continue;
        if (m_moved >= 0 && m_moved != i) // the earlier keys moved the other drawing: put it back
            page.navigators[m_moved]->moveTo(m_rowsBefore[m_moved]);
        page.navigators[i]->moveTo(row);
        m_moved = i;
        return;
    }
    beeper()();
}

bool jumpToTypedSize(TableNavigator *navigator, const QString &typed)
{
    const int row = findSize(navigator, typedForm(typed));
    if (row < 0) {
        beeper()();
        return false;
    }
    navigator->moveTo(row);
    return true;
}
