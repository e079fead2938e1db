// A status bar panel: a sunken box with its text at the left, drawn on whole device pixels so
// that its four edges are one even line at any screen scale. Colours follow the palette.
#pragma once

#include <QLabel>

class StatusPanel : public QLabel
{
    Q_OBJECT
public:
    explicit StatusPanel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
