// Records each page drawing as a QPicture, for builds that have no SVG renderer: the host's
// QSvgRenderer draws the SVG at its natural size (its viewBox mapped onto width x height, as the
// window draws it), and the recorded commands are replayed by the program at any screen scale.
// A QPicture is read only by a Qt whose stream version is not older than the writer's: run this
// tool from the same Qt version as the program's (both 6.4.2 today).
//
// An output named .png or .ico is an image instead, 256 pixels square: the icon for a build with
// no SVG icon loader.
//
//   svg2picture <in.svg> <out.pic|out.png|out.ico> [<in.svg> <out> ...]

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s <in.svg> <out.pic> [<in.svg> <out.pic> ...]\n", argv[0]);
        return 2;
    }
    // A screen's 96 dpi whatever the build machine has: nothing here depends on a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int i = 1; i + 1 < argc; i += 2) {
        QSvgRenderer renderer(QString::fromLocal8Bit(argv[i]));
        if (!renderer.isValid()) {
            std::fprintf(stderr, "svg2picture: cannot read %s as SVG\n", argv[i]);
            return 1;
        }
        const QString out = QString::fromLocal8Bit(argv[i + 1]);
        if (out.endsWith(QLatin1String(".png")) || out.endsWith(QLatin1String(".ico"))) {
            QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                renderer.render(&painter, QRectF(image.rect()));
            }
            if (!image.save(out)) {
                std::fprintf(stderr, "svg2picture: cannot write %s\n", argv[i + 1]);
                return 1;
            }
            continue;
        }
        QPicture picture;
        {
            QPainter painter(&picture);
            renderer.render(&painter, QRectF(QPointF(0, 0), renderer.defaultSize()));
        }
        picture.setBoundingRect(QRect(QPoint(0, 0), renderer.defaultSize()));
        if (!picture.save(QString::fromLocal8Bit(argv[i + 1]))) {
            std::fprintf(stderr, "svg2picture: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
