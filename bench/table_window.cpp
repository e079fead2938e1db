// The table window over a long table: bench-table-window [ROWS] [PAGE] writes a pipe.mdb whose
// table for PAGE (0 pipes, 1 reducers, 2 elbows, 3 tees) has ROWS rows (default 200000 on the
// pipe page, all 66 columns), opens the window on it in a scratch folder and reports, once the
// table is read: the time to open the table window and draw it, the memory that added, and
// the time of each step while scrolling through the table a screenful at a time. Run it offscreen:
//   QT_QPA_PLATFORM=offscreen bench-table-window 200000
#include "form1.h"
#include "schema.h"
#include "tablewindow.h"
#include "jetwriter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

long rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

QList<jet::Table> tables(int bigTable, int rows)
{
    QList<jet::Table> all;
    int t = 0;
    for (const schema::Table &s : schema::tables()) {
        jet::Table table;
        table.name = s.name;
        for (const schema::Column &c : s.columns)
            table.columns << jet::Column{c.name, c.kind == schema::Kind::NominalSize ? jet::ColumnType::Text
                                                                                    : jet::ColumnType::Double, 50};
        const int n = t == bigTable ? rows : 3;
        for (int r = 0; r < n; ++r) {
            QList<QVariant> row;
            for (int c = 0; c < s.columns.size(); ++c)
                row << (c < 2 ? QVariant(QStringLiteral("%1x%2").arg(r + 1).arg(c)) : QVariant(r * 0.5 + c / 100.0));
            table.rows << row;
        }
        all << table;
        ++t;
    }
    return all;
}

// The process's own time: on a busy machine the wall clock mostly measures the others.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 200000;
    const int page = argc > 2 ? std::clamp(atoi(argv[2]), 0, 3) : 0;
    const int firstTable[] = {0, 1, 2, 3};
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QString error;
    QElapsedTimer clock;
    clock.start();
    if (!jet::writeDatabase(dir.filePath(QStringLiteral("pipe.mdb")), tables(firstTable[page], rows), {}, &error)) {
        std::fprintf(stderr, "cannot write the file: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("file written: %d rows (%.1f s)\n", rows, clock.elapsed() / 1000.0);

    Form1::setMessagePresenter([](QWidget *, const QString &text) { qWarning("%s", qPrintable(text)); });
    Form1 form;
    form.show();
    clock.restart();
    if (!QTest::qWaitFor([&form] { return form.isReady(); }, 600000))
        return 1;
    std::printf("table read by the window: %.1f s\n", clock.elapsed() / 1000.0);
    QApplication::processEvents();

    const long before = rssKiB();
    const double cpuBefore = cpuMs();
    clock.restart();
    TableWindow *window = form.openTable(page);
    const double builtMs = clock.nsecsElapsed() / 1e6;
    window->resize(1000, 700);
    QApplication::processEvents(); // laid out and painted
    window->repaint();
    const double openMs = clock.nsecsElapsed() / 1e6, openCpuMs = cpuMs() - cpuBefore;
    const long after = rssKiB();
    std::printf("open and first paint (%d rows, %d columns): %.1f ms, %.1f ms CPU (built and shown in %.1f ms); "
                "memory added: %.1f MiB\n",
                window->model(0)->rowCount(), window->model(0)->columnCount(), openMs, openCpuMs, builtMs,
                (after - before) / 1024.0);

    // A screenful at a time from the top to the end (at most 400 steps), each with its repaint.
    QTableView *view = window->view(0);
    QScrollBar *bar = view->verticalScrollBar();
    std::printf("scroll range: %d, page %d\n", bar->maximum(), bar->pageStep());
    std::vector<double> steps;
    const int stride = std::max(bar->pageStep(), (bar->maximum() + 399) / 400);
    for (int at = 0; at <= bar->maximum() && steps.size() < 400; at += stride) {
        QElapsedTimer step;
        step.start();
        bar->setValue(at);
        view->viewport()->repaint();
        steps.push_back(step.nsecsElapsed() / 1e6);
    }
    std::printf("scroll steps: %zu, median %.2f ms, slowest %.2f ms\n", steps.size(), median(steps),
                steps.empty() ? 0.0 : *std::max_element(steps.begin(), steps.end()));
    // To the last row with Ctrl+End, as a user would.
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        std::fprintf(stderr, "the table window is not active\n");
    view->setFocus();
    clock.restart();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    view->viewport()->repaint();
    std::printf("Ctrl+End to row %d: %.1f ms\n", view->currentIndex().row() + 1, clock.nsecsElapsed() / 1e6);
    return 0;
}
