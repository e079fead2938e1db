// One navigator step with every cell it moves repainted: bench/navstep.py runs this and reports
// the time per step and, under callgrind, the instructions per step.
//
//   bench-nav-step [STEPS]     in a folder holding pipe.mdb
//
// Two ways of stepping, each timed on its own: clicks on the next/previous buttons of the pipe
// page's navigator, back and forth over its rows, each followed by the repaint it causes; and
// the next button held down, stepping on its own auto-repeat timer, as a user does it.
#include "form1.h"
#include "tablenavigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Kept out of line so that callgrind can count just these (--toggle-collect=*runSteps*).
[[gnu::noinline]] void runSteps(TableNavigator *nav, QAbstractButton *next, QAbstractButton *previous,
                                int steps, std::vector<double> *times)
{
    bool forward = true;
    for (int i = 0; i < steps; ++i) {
        if (nav->currentRow() == nav->rowCount() - 1)
            forward = false;
        else if (nav->currentRow() == 0)
            forward = true;
        QElapsedTimer clock;
        clock.start();
        (forward ? next : previous)->click();
        QCoreApplication::processEvents(); // the cells' repaint
        times->push_back(clock.nsecsElapsed() / 1e6);
    }
}

// Holds `button` down for `ms` milliseconds; returns the steps its auto-repeat made and the CPU
// time the process spent meanwhile.
[[gnu::noinline]] int runSteps_held(TableNavigator *nav, QAbstractButton *button, int ms, double *cpu)
{
    nav->MoveFirst();
    QCoreApplication::processEvents();
    int steps = 0;
    const QMetaObject::Connection counting = QObject::connect(button, &QAbstractButton::clicked, nav, [nav, &steps] {
        ++steps;
        if (nav->currentRow() == nav->rowCount() - 1)
            nav->MoveFirst(); // at the end: start over without letting go
    });
    const double start = cpuMs();
    QTest::mousePress(button, Qt::LeftButton);
    QEventLoop held;
    QTimer::singleShot(ms, &held, &QEventLoop::quit);
    held.exec();
    QTest::mouseRelease(button, Qt::LeftButton);
    *cpu = cpuMs() - start;
    QObject::disconnect(counting);
    return steps;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::max(10, atoi(argv[1])) : 2000;
    Form1::setMessagePresenter([](QWidget *, const QString &text) { qWarning("%s", qPrintable(text)); });
    Form1 form;
    form.show();
    if (!QTest::qWaitFor([&form] { return form.isReady(); }, 20000)) {
        std::fprintf(stderr, "the window did not open its tables\n");
        return 1;
    }
    TableNavigator *nav = form.navigator(1);
    auto *next = nav->findChild<QAbstractButton *>(QStringLiteral("next"));
    auto *previous = nav->findChild<QAbstractButton *>(QStringLiteral("previous"));
    if (nav->rowCount() < 2 || !next || !previous) {
        std::fprintf(stderr, "no rows to step through, or no buttons\n");
        return 1;
    }
    QTest::qWait(200); // let the start-up settle

    std::vector<double> times;
    runSteps(nav, next, previous, steps, &times);
    std::sort(times.begin(), times.end());
    std::printf("click steps: %d over %d rows, median %.3f ms, 95th percentile %.3f ms, worst %.3f ms\n",
                steps, nav->rowCount(), times[times.size() / 2], times[times.size() * 95 / 100], times.back());

    double cpu = 0;
    const int held = runSteps_held(nav, next, 3000, &cpu);
    std::printf("held button: %d steps in 3 s of auto-repeat, %.3f ms CPU per step (the repeat timer "
                "included)\n", held, held ? cpu / held : 0.0);
    return 0;
}
