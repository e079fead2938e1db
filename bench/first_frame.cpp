// Starts the program exactly as main() does and quits once the first frame has been painted:
// all five tables read and every cell filled. bench/startup.py times it against a bare window.
#include "firstpaint.h"
#include "form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Form1::setMessagePresenter([](QWidget *, const QString &text) { qWarning("%s", qPrintable(text)); });
    Form1 form1;
    FirstPaint probe;
    form1.installEventFilter(&probe);
    form1.show();
    return app.exec();
}
