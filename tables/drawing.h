// A page drawing as this build draws it: from its SVG, or, where the build has no SVG renderer,
// from the picture recorded from that SVG when the program was built. Either way it is drawn at
// its natural size with its top-left corner at the painter's origin, sharp at any screen scale.
#pragma once

#include <QString>

#include <memory>

class QPainter;

class Drawing
{
public:
    // `asset` names the SVG in the resources (":/assets/pipe.svg").
    explicit Drawing(const QString &asset);
    ~Drawing();
    void paint(QPainter &p) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};
