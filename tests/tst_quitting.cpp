// The program as the desktop starts and ends it: a termination signal, at logout or from a
// terminal, stores the window's position like a close through the frame and ends cleanly; a
// start without a database points at the bundled sample.
#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

using namespace fixtures;

class TestQuitting : public QObject
{
    Q_OBJECT
private slots:
    void signalStoresPosition_data();
    void signalStoresPosition();
    void sampleHintOnlyWithoutDatabase_data();
    void sampleHintOnlyWithoutDatabase();
    void startsOnBareXServer();
};

void TestQuitting::signalStoresPosition_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("database");
    QTest::newRow("SIGTERM (logout)") << int(SIGTERM) << true;
    QTest::newRow("SIGHUP (terminal closed)") << int(SIGHUP) << true;
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT) << true;
    QTest::newRow("SIGTERM, a failure reported") << int(SIGTERM) << false;
}

void TestQuitting::signalStoresPosition()
{
    QFETCH(int, signal);
    QFETCH(bool, database);
    WorkDir dir;
    if (database)
        QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), pipeTables(2)));
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(PIPE_BIN_DIR "/pipe-handbook"), QStringList());
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), signal), 20000);
    if (!database) // most likely with the message box open; the outcome is the same either way
        QTest::qWait(500);

    ::kill(pid_t(program.processId()), signal);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    // Nothing was stored before: the design position, as the frame stood.
    const QString file = config + QStringLiteral("/Pipe/Pipe.ini");
    QVERIFY2(QFile::exists(file), qPrintable(QString::fromLocal8Bit(program.readAllStandardError())));
    QSettings stored(file, QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("Form1_StrtUp/X1")).toString(), QStringLiteral("150"));
    QCOMPARE(stored.value(QStringLiteral("Form1_StrtUp/Y1")).toString(), QStringLiteral("435"));
}

void TestQuitting::sampleHintOnlyWithoutDatabase_data()
{
    QTest::addColumn<bool>("database");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("hint");
    QTest::newRow("no pipe.mdb") << false << QStringList() << true;
    QTest::newRow("pipe.mdb in the folder") << true << QStringList() << false;
    QTest::newRow("a file given, missing") << false << QStringList{QStringLiteral("other.mdb")} << false;
}

// Started in a folder without pipe.mdb and without a file, the program says once, on stderr,
// where the sample is and that the menu entry opens it; the window starts all the same.
void TestQuitting::sampleHintOnlyWithoutDatabase()
{
    QFETCH(bool, database);
    QFETCH(QStringList, args);
    QFETCH(bool, hint);
    WorkDir dir;
    if (database)
        QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), pipeTables(2)));
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(PIPE_BIN_DIR "/pipe-handbook"), args);
    QVERIFY(program.waitForStarted());
    // The handler comes after the hint: from then on nothing more is said.
    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), SIGTERM), 20000);
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    const QString launcher = QStringLiteral("pipe-handbook-launcher");
    QCOMPARE(err.count(launcher), hint ? 1 : 0);
    if (hint)
        QVERIFY2(err.contains(QStringLiteral("/pipe-handbook/pipe.mdb")), qPrintable(err));
}

// On an X server with no other client (a fresh Xvfb), the program's look at the display must not
// leave the server resetting itself just as Qt connects.
void TestQuitting::startsOnBareXServer()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("Xvfb not installed");
    QProcess server;
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp")});
    QVERIFY(server.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine(), 20000);
    const QString display = QStringLiteral(":") + QString::fromLatin1(server.readLine().trimmed());
    for (int run = 0; run < 3; ++run) {
        WorkDir dir;
        QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), pipeTables(2)));
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("DISPLAY"), display);
        for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
            env.remove(QString::fromLatin1(name));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(dir.path());
        program.start(QStringLiteral(PIPE_BIN_DIR "/pipe-handbook"), QStringList());
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), SIGTERM) || program.state() == QProcess::NotRunning, 20000);
        QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError().constData());
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 0);
    }
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
}

QTEST_MAIN(TestQuitting)
#include "tst_quitting.moc"
