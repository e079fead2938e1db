// Renders the window's four pages and the About box on the pipe.mdb in the working directory
// into PNG files for the README: pipe-screenshots OUTDIR [SUFFIX], which writes page-pipes.png
// and so on, and the pipe page's and the elbow page's table windows (table-pipes.png, table-elbows.png), each name ending in SUFFIX before ".png". Run it offscreen or under Xvfb with a
// Japanese font installed; each page is grabbed as the window draws it, at the scale and with
// the palette of the environment (QT_SCALE_FACTOR, QT_QPA_PLATFORMTHEME).
#include "form1.h"
#include "form2.h"
#include "tabcontrol.h"
#include "tablenavigator.h"
#include "tablewindow.h"

#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(out);
    Form1::setMessagePresenter([](QWidget *, const QString &text) { qWarning("%s", qPrintable(text)); });
    Form1 form;
    // Once every table is read and every page built; a moment more for the last repaint.
    QObject::connect(&form, &Form1::ready, &form, [&] { QTimer::singleShot(100, &form, [&] {
        const char *const names[] = {"pipes", "reducers", "elbows", "tees"};
        for (int page = 0; page < 4; ++page) {
            form.tabs()->setCurrentIndex(page);
            QApplication::processEvents();
            form.grab().save(out + QStringLiteral("/page-%1%2.png").arg(QLatin1String(names[page]), suffix));
        }
        // Each table window on its fourth size, the navigator moved there by the window.
        for (int page : {0, 2}) {
            TableWindow *table = form.openTable(page);
            table->resize(820, 420);
            QApplication::processEvents();
            table->view(0)->setFocus();
            table->view(0)->setCurrentIndex(table->model(0)->index(3, 2));
            QApplication::processEvents();
            table->grab().save(out + QStringLiteral("/table-%1%2.png").arg(QLatin1String(names[page]), suffix));
            table->hide();
        }
        Form2 about(&form);
        about.show();
        QApplication::processEvents();
        about.grab().save(out + QStringLiteral("/about%1.png").arg(suffix));
        QCoreApplication::exit(0);
    }); });
    form.show();
    return app.exec();
}
