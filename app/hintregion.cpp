#include "hintregion.h"
#include "accessibility.h"

#include <QMouseEvent>

HintRegion::HintRegion(const QString &hint, QWidget *parent) : QWidget(parent), m_hint(hint)
{
    setMouseTracking(true); // moves without a button down count too
    setFocusPolicy(Qt::NoFocus);
    accessibility::silence(this); // the status bar says what the hover says
}

void HintRegion::mouseMoveEvent(QMouseEvent *event)
{
    emit hinted(m_hint);
    event->ignore(); // a region has no say over what else the move does
}
