// Starts the program exactly as main() does and quits once a frame has been painted; bench/startup.py
// times it against a bare window.
//
//   bench-first-frame            the first frame, whatever it shows
//   bench-first-frame --filled   the first frame with every cell of the page in front filled
#include "firstpaint.h"
#include "form1.h"
#include "tablenavigator.h"

#include <QApplication>

#include <cstring>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool filled = argc > 1 && std::strcmp(argv[1], "--filled") == 0;
    Form1::setMessagePresenter([](QWidget *, const QString &text) { qWarning("%s", qPrintable(text)); });
    Form1 form1;
    // The pages behind are built and filled after the first frame; the one in front is what the
    // user sees filled.
    TableNavigator *data1 = form1.navigator(1);
    FirstPaint probe(filled ? std::function<bool()>([data1] { return data1->isOpen(); }) : std::function<bool()>());
    app.installEventFilter(&probe);
    form1.show();
    return app.exec();
}
