// The window program's command line: options read before the GUI starts, a file to open in
// place of pipe.mdb, and Qt's own options passed through.
#include "commandline.h"
#include "fixtures.h"
#include "form1.h"
#include "tablenavigator.h"

#include <QProcess>
#include <QTest>

#include <cstdio>
#include <optional>
#include <sys/stat.h>

using namespace fixtures;

// Holds the command-line tests. For each slot with a `_data` twin, QtTest first fills the data
// table, then calls the plain slot once per row, and QFETCH reads that row's columns.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void platformChoice_data();
    void platformChoice();
    void withoutDisplay_data();
    void withoutDisplay();
    void givenFileOpens();
    void givenFileNamedInMessages();
    void givenFileInFolderNamedInCodePage932();
};

// Registers CommandLine::Action with the meta-type system, which QTest::addColumn and QFETCH need
// before the enum can be a data column.
Q_DECLARE_METATYPE(CommandLine::Action)

void TestCommandLine::parse_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QByteArray>("file");
    // Holds the arguments that are handed on to Qt, in their original order. parse() only checks
    // this column for Run rows.
    QTest::addColumn<QList<QByteArray>>("qt");

    using L = QList<QByteArray>;
    QTest::newRow("nothing") << L{} << CommandLine::Run << QByteArray() << L{};
    QTest::newRow("file") << L{"data/my.mdb"} << CommandLine::Run << QByteArray("data/my.mdb") << L{};
    QTest::newRow("cp932 name") << L{"/tmp/\x83\x70\x83\x43\x83\x76/pipe.mdb"} << CommandLine::Run
                                << QByteArray("/tmp/\x83\x70\x83\x43\x83\x76/pipe.mdb") << L{};
    QTest::newRow("help") << L{"--help"} << CommandLine::Help << QByteArray() << L{};
    // Help wins even when a file comes before it, and the file is then dropped: the expected file
    // is empty.
    QTest::newRow("-h after file") << L{"a.mdb", "-h"} << CommandLine::Help << QByteArray() << L{};
    QTest::newRow("version") << L{"--version"} << CommandLine::Version << QByteArray() << L{};
    QTest::newRow("-v") << L{"-v"} << CommandLine::Version << QByteArray() << L{};
    QTest::newRow("unknown") << L{"--bogus"} << CommandLine::Wrong << QByteArray() << L{};
    // Only one file may be given, so a second name makes the whole command line Wrong rather than
    // replacing the first.
    QTest::newRow("two files") << L{"a.mdb", "b.mdb"} << CommandLine::Wrong << QByteArray() << L{};
    QTest::newRow("empty name") << L{""} << CommandLine::Wrong << QByteArray() << L{};
    // A Qt option that takes a value keeps the value with it, so "offscreen" is not taken as the
    // file and "a.mdb" still is.
    QTest::newRow("qt option and value") << L{"-platform", "offscreen", "a.mdb"} << CommandLine::Run
                                         << QByteArray("a.mdb") << L{"-platform", "offscreen"};
    QTest::newRow("qt option, two dashes, =") << L{"--style=Fusion"} << CommandLine::Run << QByteArray()
                                              << L{"--style=Fusion"};
    QTest::newRow("qt flag") << L{"-reverse", "a.mdb"} << CommandLine::Run << QByteArray("a.mdb") << L{"-reverse"};
    // A Qt option whose value is missing is an error, and nothing is passed on to Qt.
    QTest::newRow("qt option missing value") << L{"-style"} << CommandLine::Wrong << QByteArray() << L{};
    // "--" ends the options, so a following argument that looks like a Qt flag is taken as the
    // file name.
    QTest::newRow("a file named like an option") << L{"--", "-reverse"} << CommandLine::Run
                                                 << QByteArray("-reverse") << L{};
    QTest::newRow("a lone dash is a name") << L{"-"} << CommandLine::Run << QByteArray("-") << L{};
}

void TestCommandLine::parse()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(CommandLine::Action, action);
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, qt);
    const CommandLine c = CommandLine::parse(args);
    QCOMPARE(c.action, action);
    QCOMPARE(c.file, file);
    // Qt arguments are only checked for Run. For Help, Version and Wrong the program does not
    // start the GUI, so they do not matter.
    if (action == CommandLine::Run)
        QCOMPARE(c.qtArguments, qt);
    // The problem text must be set exactly when the action is Wrong, and empty otherwise.
    QCOMPARE(c.problem.isEmpty(), action != CommandLine::Wrong);
}

// X11 wherever its display answers, Wayland in a Wayland session without one, and what the user
// chose when they chose: the display is not even asked then.
void TestCommandLine::platformChoice_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<QByteArray>("qpa");         // QT_QPA_PLATFORM; empty: unset
    QTest::addColumn<QByteArray>("wayland");     // WAYLAND_DISPLAY
    QTest::addColumn<QByteArray>("sessionType"); // XDG_SESSION_TYPE
    // The answer that the probe callback gives when platform() asks whether an X11 display
    // responds.
    QTest::addColumn<bool>("x11Answers");
    // The expected platform name. Empty means platform() chooses none and leaves Qt's own choice
    // in place.
    QTest::addColumn<QByteArray>("platform");
    // Whether the probe must be called exactly once (true) or not at all (false).
    QTest::addColumn<bool>("asked");

    using L = QList<QByteArray>;
    QTest::newRow("X11 session") << L{} << QByteArray() << QByteArray() << QByteArray("x11") << true << QByteArray("xcb") << true;
    QTest::newRow("Wayland session with XWayland") << L{} << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland")
                                                   << true << QByteArray("xcb") << true;
    QTest::newRow("Wayland session, X display gone") << L{} << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland")
                                                     << false << QByteArray("wayland") << true;
    QTest::newRow("Wayland display only") << L{} << QByteArray() << QByteArray("wayland-0") << QByteArray() << false
                                          << QByteArray("wayland") << true;
    QTest::newRow("Wayland session type only") << L{} << QByteArray() << QByteArray() << QByteArray("wayland") << false
                                               << QByteArray("wayland") << true;
    // With no display of either kind, the probe is still asked once, but nothing is chosen.
    QTest::newRow("no display at all") << L{} << QByteArray() << QByteArray() << QByteArray("tty") << false << QByteArray() << true;
    // An explicit QT_QPA_PLATFORM beats every session hint: nothing is chosen and X11 is not
    // probed, even when it would answer.
    QTest::newRow("QT_QPA_PLATFORM set") << L{} << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray("wayland")
                                         << true << QByteArray() << false;
    QTest::newRow("-platform") << L{"-platform", "wayland"} << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland")
                               << true << QByteArray() << false;
    // A user's --platform is respected even where X11 would not answer; the probe must not run.
    QTest::newRow("--platform") << L{"--platform", "xcb"} << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland")
                                << false << QByteArray() << false;
}

void TestCommandLine::platformChoice()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(QByteArray, qpa);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, sessionType);
    QFETCH(bool, x11Answers);
    QFETCH(QByteArray, platform);
    QFETCH(bool, asked);
    const QByteArray names[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"};
    const QByteArray values[] = {qpa, wayland, sessionType};
    // Each variable's prior state is saved as nullopt when it was unset, so that unset and
    // set-but-empty can be restored apart.
    QList<std::optional<QByteArray>> before;
    for (int i = 0; i < 3; ++i) {
        before << (qEnvironmentVariableIsSet(names[i].constData()) ? std::optional(qgetenv(names[i].constData())) : std::nullopt);
        // An empty value in the data row means the variable is removed rather than set to "".
        if (values[i].isEmpty())
            qunsetenv(names[i].constData());
        else
            qputenv(names[i].constData(), values[i]);
    }
    const CommandLine command = CommandLine::parse(args);
    int asks = 0;
    // The lambda counts its calls, so the row can check whether platform() consulted the display
    // at all.
    const QByteArray chosen = command.platform([&] {
        ++asks;
        return x11Answers;
    });
    // The environment is restored before any QCOMPARE, because a failing compare returns at once
    // and would leave these variables changed for the rows after it.
    for (int i = 0; i < 3; ++i) {
        if (before[i])
            qputenv(names[i].constData(), *before[i]);
        else
            qunsetenv(names[i].constData());
    }
    QCOMPARE(chosen, platform);
    QCOMPARE(asks, asked ? 1 : 0);
}

// --help, --version and a wrong command line answer without a display and never open a window.
void TestCommandLine::withoutDisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0
                          << QStringLiteral("使い方: pipe-handbook [オプション]... [ファイル]") << QString();
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0 << QStringLiteral("pipe-handbook " PIPE_VERSION "\n")
                             << QString();
    // A wrong command line exits with status 2, where help and version exit with 0.
    QTest::newRow("unknown") << QStringList{QStringLiteral("--bogus")} << 2 << QString()
                             << QStringLiteral("不明なオプション --bogus");
}

void TestCommandLine::withoutDisplay()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With every display variable removed, the run would fail if it tried to open a window, so a
    // normal answer shows that it never did.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // LANG is forced to a UTF-8 locale so that the output bytes match the QString::fromUtf8
    // decoding below.
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PIPE_BIN_DIR "/pipe-handbook"), args);
    // If the child has not ended within 10 seconds, it is taken to have hung, for example waiting
    // on a display.
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), status);
    const QString stdoutText = QString::fromUtf8(p.readAllStandardOutput());
    const QString stderrText = QString::fromUtf8(p.readAllStandardError());
    if (out.isEmpty())
        QVERIFY(stdoutText.isEmpty());
    else
        QVERIFY2(stdoutText.startsWith(out), qPrintable(stdoutText));
    if (err.isEmpty())
        QVERIFY(stderrText.isEmpty());
    else
        QVERIFY2(stderrText.contains(err) && stderrText.contains(QStringLiteral("使い方")), qPrintable(stderrText));
}

// A file given on the command line is what every navigator reads, wherever it lies; the
// working directory's pipe.mdb is left alone.
void TestCommandLine::givenFileOpens()
{
    QStringList messages;
    // Messages are collected instead of shown, so the test can demand that none appeared.
    Form1::setMessagePresenter([&messages](QWidget *, const QString &text) { messages << text; });
    QTemporaryDir elsewhere;
    const QString file = elsewhere.filePath(QStringLiteral("my sizes.mdb"));
    // Every table gets two rows, which is the count each navigator is checked against below.
    const auto tables = pipeTables(2);
    QVERIFY(write(file, tables));
    // Since the working directory has no pipe.mdb, rows can only come from the given file.
    WorkDir dir; // no pipe.mdb here
    // Form1 takes the path as local 8-bit bytes, so the QString path is converted with
    // QFile::encodeName.
    Form1 form(QFile::encodeName(file));
    form.show();
    QVERIFY(waitReady(form));
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (int n = 1; n <= 5; ++n)
        QTRY_COMPARE(form.navigator(n)->rowCount(), 2);
    QVERIFY(messages.isEmpty());
    // The form keeps the path byte for byte, including the space in the name.
    QCOMPARE(form.databasePath(), QFile::encodeName(file));
}

void TestCommandLine::givenFileNamedInMessages()
{
    QStringList messages;
    Form1::setMessagePresenter([&messages](QWidget *, const QString &text) { messages << text; });
    WorkDir dir;
    // A valid pipe.mdb sits in the working directory, so empty navigators prove the missing given
    // file was not replaced by it.
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), pipeTables(1)));
    // Relative to the working directory, and named in full in the messages.
    Form1 form(QByteArrayLiteral("missing.mdb"));
    form.show();
    QVERIFY(waitReady(form));
    // One message is expected per navigator, five in all.
    QTRY_COMPARE(messages.size(), 5);
    for (const QString &m : std::as_const(messages))
        QVERIFY2(m.contains(dir.file(QStringLiteral("missing.mdb"))), qPrintable(m));
    QCOMPARE(form.navigator(1)->rowCount(), 0);
}

// A file given by a path that is not valid UTF-8 (a folder unzipped with its code page 932
// name) opens, and a message about it shows the bytes that are not text as \x escapes.
void TestCommandLine::givenFileInFolderNamedInCodePage932()
{
    QStringList messages;
    Form1::setMessagePresenter([&messages](QWidget *, const QString &text) { messages << text; });
    QTemporaryDir base;
    // The folder name is appended as raw bytes, so it bypasses encodeName and stays invalid UTF-8.
    const QByteArray folder = QFile::encodeName(base.path()) + "/\x83\x70\x83\x43\x83\x76";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    // write() takes a QString path, which cannot carry these bytes. The file is therefore written
    // under a plain name and moved with ::rename, which uses the bytes as given.
    QVERIFY(write(base.filePath(QStringLiteral("plain.mdb")), pipeTables(2)));
    QCOMPARE(::rename(QFile::encodeName(base.filePath(QStringLiteral("plain.mdb"))).constData(),
                      (folder + "/sizes.mdb").constData()), 0);
    // The working directory has no pipe.mdb, so the rows counted below can only come from the file
    // in the odd-named folder.
    WorkDir dir;
    {
        // Each form lives in its own block, so the first is destroyed before the second reads.
        Form1 form(folder + "/sizes.mdb");
        form.show();
        QVERIFY(waitReady(form));
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(form.navigator(n)->rowCount(), 2);
        QVERIFY(messages.isEmpty());
    }
    {
        Form1 form(folder + "/missing.mdb");
        form.show();
        QVERIFY(waitReady(form));
        // The list was empty after the first form, so these five messages all come from the
        // missing file.
        QTRY_COMPARE(messages.size(), 5);
        // The path in the message must show the folder's non-text bytes in the escaped form
        // written here, followed by the file name.
        QVERIFY2(messages.first().contains(QStringLiteral("\\x83p\\x83C\\x83v/missing.mdb")), qPrintable(messages.first()));
    }
}

// QTEST_MAIN builds a full QApplication, which the Form1 windows in these tests need.
QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
