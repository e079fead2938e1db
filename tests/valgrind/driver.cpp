// One start-step-quit run of the program, for memcheck.sh: starts the window as main() does on
// pipe.mdb in the working folder, waits for its tables, steps every navigator to each end and back, turns every page,
// rebinds the schedule cells, then closes the window through its frame (which stores the
// position) and returns from the event loop.
#include "databasereader.h"
#include "form1.h"
#include "pagetable.h"
#include "tabcontrol.h"
#include "tablenavigator.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Under valgrind this process drains its reader some fifty times slower than natively: on a
    // busy machine the window's time limits would run out and call every table damaged.
    DatabaseReader::Limits limits = DatabaseReader::defaultLimits();
    limits.openMs = limits.tableMs = 120000;
    DatabaseReader::setDefaultLimits(limits);
    int failures = 0;
    Form1::setMessagePresenter([&failures](QWidget *, const QString &text) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        ++failures;
    });
    Form1 form1;
    form1.show();
    // The tables arrive from the reader process after the window is up.
    QTimer poll;
    poll.start(10);
    QObject::connect(&poll, &QTimer::timeout, &form1, [&form1, &failures, &poll] {
        if (!form1.isReady())
            return;
        poll.stop();
        for (int page = 0; page < int(pageTable().size()); ++page) {
            form1.tabs()->setCurrentIndex(page);
            form1.repaint();
        }
        for (int n = 1; n <= 5; ++n) {
            TableNavigator *nav = form1.navigator(n);
            if (nav->rowCount() < 2) { // the sample tables hold many sizes; stepping must move
                std::fprintf(stderr, "Data%d: %d rows\n", n, nav->rowCount());
                ++failures;
            }
            nav->MoveNext();
            nav->MoveLast();
            nav->MoveNext();
            nav->MovePrevious();
            nav->MoveFirst();
        }
        for (QComboBox *combo : form1.findChildren<QComboBox *>())
            for (int i = 0; i < combo->count(); ++i)
                combo->setCurrentIndex(i);
        form1.close();
        QCoreApplication::quit();
    });
    const int status = app.exec();
    return status != 0 ? status : (failures ? 1 : 0);
}
