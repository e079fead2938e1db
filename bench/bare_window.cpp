// The yardstick: a bare Qt Widgets window of the same size with one label, quitting after its
// first paint.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

namespace {
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QCoreApplication::exit(0); // the loop ends once this paint is done
        }
        return false;
    }

private:
    bool m_done = false;
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("パイプ")));
    window.resize(459, 520);
    FirstPaint probe;
    window.installEventFilter(&probe);
    window.show();
    return app.exec();
}
