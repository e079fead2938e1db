// Pipe handbook: JIS pipe and butt-welding fitting dimensions, read from pipe.mdb in the
// working directory or from the file given on the command line.

#include "commandline.h"
#include "config.h"
#include "console.h"
#include "form1.h"
#include "nativepath.h"
#include "sessionsave.h"
#include "termination.h"
#include "windowcalls.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

// A new user who starts the program in a folder without pipe.mdb sees five messages and empty
// cells; the menu entry would have given them the sample.
void hintAtSample()
{
    QString sample = QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                                     + QStringLiteral(PIPE_SAMPLE_FROM_BINDIR));
    if (!QFileInfo::exists(sample))
        sample = QStringLiteral(PIPE_SAMPLE_FILE);
    console::write(stderr, QStringLiteral("pipe-handbook: このフォルダーには pipe.mdb がありません。見本の pipe.mdb は %1 にあります。"
                                          "メニューの「配管ハンドブック」(pipe-handbook-launcher) で、その写しを開けます。\n")
                               .arg(sample));
}

} // namespace

int main(int argc, char *argv[])
{
    const CommandLine command = CommandLine::parse(nativepath::arguments(argc, argv).mid(1));
    switch (command.action) {
    case CommandLine::Help:
        console::write(stdout, CommandLine::helpText());
        return 0;
    case CommandLine::Version:
        console::write(stdout, CommandLine::versionText());
        return 0;
    case CommandLine::Wrong:
        console::write(stderr, QStringLiteral("pipe-handbook: %1\n").arg(command.problem) + CommandLine::usageText()
                                   + QStringLiteral("詳しくは pipe-handbook --help を見てください。\n"));
        return 2;
    case CommandLine::Run:
        break;
    }

    // The probe's connection stays open until Qt has made its own.
    std::optional<WindowCalls::X11Probe> probe;
    const QByteArray platform = command.platform([&probe] { return probe.emplace().connects(); });
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);

    // Qt sees only its own options: a file named like one of them stays the file.
    QList<QByteArray> qtArgs = command.qtArguments;
    qtArgs.prepend(QByteArray(argv[0]));
    std::vector<char *> qtArgv;
    for (QByteArray &a : qtArgs)
        qtArgv.push_back(a.data());
    qtArgv.push_back(nullptr);
    int qtArgc = int(qtArgs.size());
    QApplication app(qtArgc, qtArgv.data());
    probe.reset();
    QApplication::setApplicationName(QStringLiteral("Pipe"));
    QApplication::setApplicationVersion(QStringLiteral(PIPE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(PIPE_APP_ID));

    if (command.file.isEmpty() && !QFileInfo::exists(QStringLiteral("pipe.mdb")))
        hintAtSample();

    // Caught from here on; handled once the window is there to store its position.
    TerminationSignals termination;
    Form1 form1(command.file);
    QObject::connect(&termination, &TerminationSignals::received, &form1, &Form1::endSession);
    storeOnSessionSave(app, form1);
    form1.show();
    return app.exec();
}
