/*
 * Turns the program's argument bytes into a CommandLine: at most one file, Qt's own options kept
 * for QApplication, or an early Help, Version or Wrong result. parse asks isQtOption whether a
 * dash argument is one of Qt's options, and if so whether its value is the next argument. After a
 * "--" every argument is taken as a file. platform then picks a Qt platform from the environment
 * and the kept Qt options. The help, usage and version texts are fixed strings.
 */
#include "commandline.h"
#include "config.h"

namespace {

// Qt's own options, which QApplication takes out of argv itself; these take a value.
const char *const qtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowtitle", "title", "qwindowicon", "icon", "style", "stylesheet", "session", "display",
    "name", "visual", "qmljsdebugger", "dialogs", "fontengine",
};
const char *const qtFlags[] = {"reverse", "widgetcount", "testability", "nograb", "dograb", "sync"};

// Qt accepts its options with one dash or two, and a value either after "=" or as the next
// argument.
bool isQtOption(const QByteArray &arg, bool *takesNext)
{
    // For "--style=x" the name is "style=x", then "style" once cut at the "="; parse never sends a
    // lone "-" here.
    QByteArray name = arg.mid(arg.startsWith("--") ? 2 : 1);
    const int eq = name.indexOf('=');
    const bool hasValue = eq >= 0;
    if (hasValue)
        name.truncate(eq);
    for (const char *o : qtOptionsWithValue) {
        if (name == o) {
            *takesNext = !hasValue;
            return true;
        }
    }
    for (const char *f : qtFlags) {
        // A flag written with "=" matches nothing here, so parse reports "-sync=1" as unknown.
        if (name == f && !hasValue) {
            *takesNext = false;
            return true;
        }
    }
    return false;
}

} // namespace

CommandLine CommandLine::parse(const QList<QByteArray> &arguments)
{
    CommandLine result;
    bool onlyFiles = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray &arg = arguments[i];
        // Only the first "--" switches modes; a later one is taken as a file name.
        if (!onlyFiles && arg == "--") {
            onlyFiles = true;
            continue;
        }
        // A lone "-" is not an option: it falls through and is taken as the file.
        if (!onlyFiles && arg.size() > 1 && arg.startsWith('-')) {
            // Help and version return at once, dropping what was read before and ignoring what
            // follows.
            if (arg == "-h" || arg == "--help")
                return {Help, {}, {}, {}};
            if (arg == "-v" || arg == "--version")
                return {Version, {}, {}, {}};
            bool takesNext = false;
            if (isQtOption(arg, &takesNext)) {
                result.qtArguments << arg;
                if (takesNext) {
                    // A value-taking option as the last argument, such as "-style" alone, makes
                    // the line Wrong.
                    if (++i >= arguments.size())
                        return {Wrong, {}, QStringLiteral("オプション %1 には値が必要です").arg(QString::fromLocal8Bit(arg)), {}};
                    result.qtArguments << arguments[i];
                }
                continue;
            }
            return {Wrong, {}, QStringLiteral("不明なオプション %1").arg(QString::fromLocal8Bit(arg)), {}};
        }
        // A second file, even one after "--", makes the line Wrong.
        if (!result.file.isEmpty())
            return {Wrong, {}, QStringLiteral("ファイルは一つだけ指定できます"), {}};
        if (arg.isEmpty())
            return {Wrong, {}, QStringLiteral("ファイル名が空です"), {}};
        result.file = arg;
    }
    return result;
}

QString CommandLine::usageText()
{
    return QStringLiteral("使い方: pipe-handbook [オプション]... [ファイル]\n");
}

QString CommandLine::helpText()
{
    return usageText() + QStringLiteral(
        "JIS の配管用鋼管と突合せ溶接式管継手の寸法を、Access データベースから読んで表示します。\n"
        "\n"
        "ファイルを指定しないときは、作業フォルダーの pipe.mdb を読みます。\n"
        "\n"
        "  -h, --help       この説明を表示して終了します\n"
        "  -v, --version    バージョンを表示して終了します\n"
        "\n"
        "Qt の標準オプション (-platform, -style, -display, -geometry, -reverse など) も使えます。\n"
        "終了コード: 0 正常、2 コマンド行の誤り。\n");
}

QString CommandLine::versionText()
{
    return QStringLiteral("pipe-handbook " PIPE_VERSION "\n");
}

// The window remembers where it stood and can stay on top, which a Wayland client cannot:
// X11 (XWayland included) wherever its display answers, else Wayland. A platform the user
// chose stays chosen.
QByteArray CommandLine::platform(const std::function<bool()> &x11Answers) const
{
    // A platform chosen in the environment or among Qt's arguments returns empty, and x11Answers
    // is then never called.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qtArguments.contains("-platform")
        || qtArguments.contains("--platform"))
        return {};
    if (x11Answers())
        return QByteArrayLiteral("xcb");
    // Without an answering X11 display, a Wayland display or session picks wayland; otherwise
    // empty leaves the choice to Qt.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
        return QByteArrayLiteral("wayland");
    return {};
}
