// Ends the event loop once a frame has been painted: the first one, or the first one painted once
// `ready` says that the frame is complete. Install it on the application to see every widget's
// paint, not only the window's own.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <functional>

class FirstPaint : public QObject
{
public:
    explicit FirstPaint(std::function<bool()> ready = {}) : m_ready(std::move(ready)) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done && (!m_ready || m_ready())) {
            m_done = true;
            QCoreApplication::exit(0); // the loop ends once this paint is done
        }
        return false;
    }

private:
    std::function<bool()> m_ready;
    bool m_done = false;
};
