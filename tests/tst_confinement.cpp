// The reader shuts itself in before libmdb reads the file: whatever libmdb could be made to run
// there cannot reach the network, other files, other processes or its own limits. Each action
// runs in the reader as built (a probe copy of it), once without the confinement, where it must
// work, and once with it, where it must be refused or end the process.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listener on the loopback for the probe to reach; closed with the test.
quint16 listeningPort()
{
    static int listener = -1;
    static quint16 port = 0;
    if (listener >= 0)
        return port;
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || ::listen(listener, 4) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&at), &size) != 0)
        return 0;
    port = ntohs(at.sin_port);
    return port;
}

struct Outcome {
    bool crashed = false;
    int code = -1; // exit code, or the signal when it crashed
    QByteArray errors;
};

Outcome probe(const QString &mode, const QString &action, const QString &file)
{
    QProcess p;
    p.start(QStringLiteral(PIPE_BIN_DIR "/pipe-mdb-reader-probe"),
            {QStringLiteral("--%1=%2").arg(mode, action), file, QStringLiteral("パイプ")});
    Outcome out;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        out.errors = "did not end";
        return out;
    }
    out.crashed = p.exitStatus() == QProcess::CrashExit;
    out.code = p.exitCode();
    out.errors = p.readAllStandardError();
    return out;
}

} // namespace

class TestConfinement : public QObject
{
    Q_OBJECT

private slots:
    void forbiddenActions_data();
    void forbiddenActions();

private:
    QTemporaryDir m_dir;
};

void TestConfinement::forbiddenActions_data()
{
    QVERIFY(m_dir.isValid());
    QFile readable(m_dir.filePath(QStringLiteral("readable")));
    QVERIFY(readable.open(QIODevice::WriteOnly));
    readable.write("not the file being read\n");
    readable.close();

    QTest::addColumn<QString>("action");
    QTest::newRow("connect to a listening socket") << QStringLiteral("connect:%1").arg(listeningPort());
    QTest::newRow("create and write a file") << QStringLiteral("create:") + m_dir.filePath(QStringLiteral("created"));
#ifndef PIPE_SANITIZED // whose reports read /proc/self/maps: files open read-only there
    QTest::newRow("open another file for reading") << QStringLiteral("read:") + readable.fileName();
#endif
    QTest::newRow("fork") << QStringLiteral("fork");
    QTest::newRow("exec") << QStringLiteral("exec");
    QTest::newRow("ptrace a process") << QStringLiteral("ptrace");
    QTest::newRow("signal the window") << QStringLiteral("signal-parent");
    QTest::newRow("raise its CPU limit") << QStringLiteral("raise-limit");
    QTest::newRow("make memory executable") << QStringLiteral("executable-memory");
}

void TestConfinement::forbiddenActions()
{
    QFETCH(QString, action);
    QVERIFY(listeningPort() != 0);
    // Any regular file will do: the probe acts where libmdb would begin to read it.
    const QString file = m_dir.filePath(QStringLiteral("readable"));

    const Outcome free = probe(QStringLiteral("unconfined"), action, file);
    QVERIFY2(!free.crashed && free.code == 0,
             qPrintable(QStringLiteral("the action does not work even unconfined (%1, %2): %3")
                            .arg(free.crashed).arg(free.code).arg(QString::fromLocal8Bit(free.errors))));
    QFile::remove(m_dir.filePath(QStringLiteral("created")));

    const Outcome confined = probe(QStringLiteral("probe"), action, file);
    const bool refused = (!confined.crashed && confined.code == 3) || (confined.crashed && confined.code == SIGSYS);
    QVERIFY2(refused, qPrintable(QStringLiteral("confined, the action was not refused (%1, %2): %3")
                                     .arg(confined.crashed).arg(confined.code).arg(QString::fromLocal8Bit(confined.errors))));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("created"))));
}

QTEST_GUILESS_MAIN(TestConfinement)
#include "tst_confinement.moc"
