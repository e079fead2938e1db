// The window as a native Wayland client of a real compositor (run by with-weston.sh): it starts,
// the compositor shows what it paints, it steps through the rows, and neither closing it nor
// ending it stores a place that the platform never told it. The program itself chooses Wayland
// when the X display it is given does not answer.
#include "boundcell.h"
#include "fixtures.h"
#include "form1.h"
#include "tablenavigator.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace fixtures;

namespace {

// What the compositor shows, taken with its own screenshot client.
QImage screenshot()
{
    QTemporaryDir dir;
    QProcess shooter;
    shooter.setWorkingDirectory(dir.path());
    shooter.start(QStringLiteral("weston-screenshooter"), QStringList());
    if (!shooter.waitForFinished(20000) || shooter.exitCode() != 0)
        return {};
    const QStringList shots = QDir(dir.path()).entryList({QStringLiteral("*.png")});
    return shots.isEmpty() ? QImage() : QImage(dir.filePath(shots.first())).convertToFormat(QImage::Format_RGB32);
}

// Whether `patch` appears in `screen` pixel for pixel.
bool contains(const QImage &screen, const QImage &patch)
{
    const QRgb first = patch.pixel(0, 0);
    for (int y = 0; y + patch.height() <= screen.height(); ++y) {
        for (int x = 0; x + patch.width() <= screen.width(); ++x) {
            if (screen.pixel(x, y) != first)
                continue;
            bool same = true;
            for (int py = 0; py < patch.height() && same; ++py)
                for (int px = 0; px < patch.width() && same; ++px)
                    same = screen.pixel(x + px, y + py) == patch.pixel(px, py);
            if (same)
                return true;
        }
    }
    return false;
}

// The headless compositor has no seat, so it never gives a window the keyboard: Qt is told that
// the window is active, and keys go to it as they would from a keyboard.
void activate(QWidget *window)
{
    QApplication::setActiveWindow(window);
    QTRY_VERIFY(window->isActiveWindow());
}

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void startsPaintsAndSteps();
    void closingKeepsStoredPlace_data();
    void closingKeepsStoredPlace();
    void topmostNotClaimed();
    void staleDisplayInWaylandSession();
};

void TestWayland::initTestCase()
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        QSKIP("needs a Wayland compositor (tests/with-weston.sh)");
    Form1::setMessagePresenter([](QWidget *, const QString &) {});
}

void TestWayland::init()
{
    QFile::remove(settingsFile());
}

void TestWayland::startsPaintsAndSteps()
{
    ShownWindow window(pipeTables(3));
    QVERIFY(window.written);
    Form1 &form = window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form, 20000));
    QVERIFY(waitReady(form));
    auto *cell = form.findChild<BoundCell *>(QStringLiteral("Label1"));
    QVERIFY(cell);
    const QString first = cell->text();
    QCOMPARE(first, expected(window.tables, QStringLiteral("パイプ"), 0, QStringLiteral("Ａ")));

    // The compositor shows the window's pixels: the nominal-size cells and what is around them.
    const QRect area = QRect(cell->mapTo(&form, QPoint(0, 0)), cell->size()).adjusted(-8, -8, 8, 8);
    QImage patch;
    QImage screen;
    QTRY_VERIFY_WITH_TIMEOUT((patch = form.grab(area).toImage().convertToFormat(QImage::Format_RGB32),
                              screen = screenshot(), !screen.isNull() && contains(screen, patch)),
                             20000);

    activate(&form);
    QTest::keyClick(&form, Qt::Key_PageDown);
    QCOMPARE(form.navigator(1)->currentRow(), 1);
    QCOMPARE(cell->text(), expected(window.tables, QStringLiteral("パイプ"), 1, QStringLiteral("Ａ")));
    const QRect next = QRect(cell->mapTo(&form, QPoint(0, 0)), cell->size());
    QTRY_VERIFY_WITH_TIMEOUT(contains(screenshot(), form.grab(next).toImage().convertToFormat(QImage::Format_RGB32)),
                             20000);
}

void TestWayland::closingKeepsStoredPlace_data()
{
    QTest::addColumn<bool>("storedBefore");
    QTest::newRow("nothing stored") << false;
    QTest::newRow("a place stored under X11") << true;
}

// A Wayland client is never told where it stands: closing through the frame keeps what was
// stored (under X11) and stores nothing where nothing was.
void TestWayland::closingKeepsStoredPlace()
{
    QFETCH(bool, storedBefore);
    if (storedBefore)
        storePosition(QStringLiteral("1500"), QStringLiteral("1200"));
    ShownWindow window(pipeTables(2));
    QVERIFY(window.written);
    QVERIFY(QTest::qWaitForWindowExposed(&window.form, 20000));
    QVERIFY(waitReady(window.form));
    window.form.close();
    QCOMPARE(storedPosition("X1"), storedBefore ? QStringLiteral("1500") : QString());
    QCOMPARE(storedPosition("Y1"), storedBefore ? QStringLiteral("1200") : QString());
}

// Wayland has no always-on-top for a client: F4 asks, and shows the mode that is in force.
void TestWayland::topmostNotClaimed()
{
    ShownWindow window(pipeTables(2));
    QVERIFY(window.written);
    QVERIFY(QTest::qWaitForWindowExposed(&window.form, 20000));
    activate(&window.form);
    QTest::keyClick(&window.form, Qt::Key_F4);
    QVERIFY(!window.form.findChild<QAction *>(QStringLiteral("FormTop_ON"))->isChecked());
    QVERIFY(window.form.findChild<QAction *>(QStringLiteral("FormTop_OFF"))->isChecked());
    QCOMPARE(window.form.panelText(2), QString());
}

// A Wayland session whose DISPLAY names an X server that is gone: the program runs on Wayland,
// and ending it with SIGTERM (as at logout) keeps the stored place.
void TestWayland::staleDisplayInWaylandSession()
{
    WorkDir dir;
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), pipeTables(2)));
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QDir().mkpath(config + QStringLiteral("/Pipe"));
    {
        QSettings stored(config + QStringLiteral("/Pipe/Pipe.ini"), QSettings::IniFormat);
        stored.setValue(QStringLiteral("Form1_StrtUp/X1"), QStringLiteral("1500"));
        stored.setValue(QStringLiteral("Form1_StrtUp/Y1"), QStringLiteral("1200"));
    }
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(PIPE_BIN_DIR "/pipe-handbook"), QStringList());
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), SIGTERM) || program.state() == QProcess::NotRunning, 20000);
    QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError().constData());
    QTest::qWait(500); // the window is up, as a user would end it
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QSettings stored(config + QStringLiteral("/Pipe/Pipe.ini"), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("Form1_StrtUp/X1")).toString(), QStringLiteral("1500"));
    QCOMPARE(stored.value(QStringLiteral("Form1_StrtUp/Y1")).toString(), QStringLiteral("1200"));
}

QTEST_MAIN(TestWayland)
#include "tst_wayland.moc"
