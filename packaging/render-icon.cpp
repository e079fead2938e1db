// Renders the program's SVG icon into square PNG files for the hicolor icon theme.
//
//   render-icon <icon.svg> <size>:<out.png> [<size>:<out.png> ...]

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Needs the SVG and at least one size:file pair.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <icon.svg> <size>:<out.png> ...\n", argv[0]);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render-icon: cannot read %s as SVG\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const qsizetype colon = arg.indexOf(QLatin1Char(':'));
        bool ok = false;
        // colon > 0 requires digits before the colon. With no colon, ok stays false and the
        // argument is refused, so "48:icon.png" gives size 48 and "48:" fails the last test.
        const int size = colon > 0 ? arg.left(colon).toInt(&ok) : 0;
        if (!ok || size < 1 || size > 4096 || colon + 1 >= arg.size()) {
            std::fprintf(stderr, "render-icon: bad argument %s, want <size>:<out.png>\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // Areas the icon does not cover stay fully transparent.
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        const QString out = arg.mid(colon + 1);
        // Unpremultiplied for the PNG; the first failure ends the run, and files already written
        // stay.
        if (!image.convertToFormat(QImage::Format_ARGB32).save(out, "PNG")) {
            std::fprintf(stderr, "render-icon: cannot write %s\n", qPrintable(out));
            return 1;
        }
    }
    return 0;
}
