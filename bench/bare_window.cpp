// The yardstick: a bare Qt Widgets window of the same size with one label, quitting after its
// first paint.
#include "firstpaint.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("パイプ")));
    window.resize(459, 520);
    FirstPaint probe;
    app.installEventFilter(&probe);
    window.show();
    return app.exec();
}
