// Ends the event loop once the watched window has painted its first frame.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QCoreApplication::exit(0); // the loop ends once this paint is done
        }
        return false;
    }

private:
    bool m_done = false;
};
