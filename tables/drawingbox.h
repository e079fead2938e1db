// A drawing box: a sunken frame whose drawing area shows one page drawing unscaled at its
// top-left corner, rendered from the vector asset so that it stays sharp at any screen scale.
// Controls inside the box are children of its drawing area and placed in drawing coordinates.
#pragma once

#include <QFrame>

#include <memory>

class Drawing;

class DrawingArea : public QWidget
{
    Q_OBJECT
public:
    DrawingArea(const QString &asset, QWidget *parent);
    ~DrawingArea() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_asset;
    std::unique_ptr<Drawing> m_drawing; // loaded on first paint: hidden pages cost nothing at start
};

class DrawingBox : public QFrame
{
    Q_OBJECT
public:
    // `twipsRect` is the box's place and size on its page.
    DrawingBox(const QString &name, const QString &asset, const QRect &geometry, QWidget *page);
    DrawingArea *area() const { return m_area; }

private:
    DrawingArea *m_area;
};
