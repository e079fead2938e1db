// A transparent region over one drawing that names its product and standard in the first
// status panel whenever the pointer moves within it, whatever buttons or keys are down.
#pragma once

#include <QWidget>

class HintRegion : public QWidget
{
    Q_OBJECT
public:
    HintRegion(const QString &hint, QWidget *parent);
    QString hint() const { return m_hint; }

signals:
    void hinted(const QString &hint);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QString m_hint;
};
