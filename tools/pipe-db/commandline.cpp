// pipe-db's command line: the commands, their options, where each message goes, the exit status.
#include "config.h"
#include "diagnostics.h"
#include "nativepath.h"
#include "pipedb.h"

#include <QSet>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace pipedb {
namespace {

// The text printed whole by --help or -h, sent through writeText so that a Windows console shows
// the Japanese as written.
const char help[] = R"(使い方:
  pipe-db build フォルダー -o ファイル.mdb [--jet3] [--all] [-q]
  pipe-db export ファイル.mdb -o フォルダー [--force] [--bom] [-q]
  pipe-db check ファイル.mdb|フォルダー [--jet3] [-q]
  pipe-db --help | --version

Pipe ハンドブックが読むデータベース pipe.mdb を、Access なしに CSV ファイルで編集するための
道具です。

コマンド:
  build   フォルダーの CSV ファイルから新しい Access データベースを作ります。読むのは 5 つの
          テーブル（パイプ、レジューサ、エルボ、同径チー、異径チー）のファイルだけで、ほかの
          CSV ファイルは一つずつ名前を挙げて読み飛ばします。check と同じ確かめをして、見つけた
          ことを警告として示します。エラーが一つでもあれば何も書きません。出力ファイルは、
          すべて書き終えたときにだけ置き換わります。
  export  データベースのすべてのテーブルを「フォルダー/テーブル名.csv」に、列の型を
          「フォルダー/types.csv」に書き出します（UTF-8）。フォルダーにすでに CSV ファイルが
          あれば、編集した内容を守るため書き出しません。
  check   データベースか CSV ファイルのフォルダーを、ハンドブックが読むテーブルと列に照らして
          確かめます: テーブルと列の名前（似た名前があれば、どこが違うか）、数値の列の値、
          空の行、呼び径（Ａ、Ｂ）が空でないこと、呼び径の昇順。問題を 1 件 1 行で示します。

オプション:
  -o, --output パス  出力先: build はファイル、export はフォルダー
      --jet3         Access 97 形式（文字はコードページ 932）で作る。コードページ 932 で
                     元どおりに読み戻せない文字（「¥」「〜」など）はエラーにする（build、check）
      --all          5 つのテーブル以外の CSV ファイルもテーブルにする（build）
      --force        CSV ファイルのあるフォルダーにも書き出し、同じ名前のファイルを置き換える
                     （export）
      --bom          CSV ファイルの先頭に BOM を付ける。Excel で開くときのため（export）
  -q, --quiet        経過と注を示さない。警告とエラーは示す
      --             これより後ろはオプションではなくパス
  -h, --help         この説明を示す
      --version      版を示す

CSV ファイル:
  ファイル名（.csv を除く）がテーブル名、1 行目が列の名前、2 行目からが 1 行ずつの値です。
  文字コードは UTF-8（BOM があってもよい）かコードページ 932（Shift_JIS）で、UTF-8 として
  正しくないファイルを 932 として読みます。行末は CR LF、LF、CR のどれでもかまいません。
  引用符の使い方は RFC 4180 のとおりです。空のフィールドは NULL です。末尾の空の行は読み
  飛ばし、ファイル名と列名は NFC にそろえます（どちらも注で知らせます）。

types.csv:
  「テーブル,列,型」の 3 列で列の型を決めます。型は Text、Text(長さ)、Memo、Byte、Integer、
  Long、Single、Double、Currency、Date、YesNo のどれかです。export が書き、build が読むので、
  往復しても型は変わりません。書いていない列は、Ａ と Ｂ（呼び径）が Text、ハンドブックが
  数値として読む列と、空でない値の多くが数値の列が Double（数値でない値はエラー）、ほかは
  Text です。

メッセージ:
  場所（CSV は「ファイル:行」、データベースは「ファイル: テーブル.列 N 行目」）、種類（注、
  警告、エラー）、内容の順に 1 行で示します。build と export は標準エラー出力に、check は
  標準出力に書きます。

終了コード:
  0  終わりました（check は問題なし）
  1  データかファイルに問題があります（build と export は何も書いていません）
  2  コマンド行が正しくありません
)";

// Writes bytes that are already UTF-8 and flushes them. On a Windows console it turns the bytes
// back into UTF-16 for WriteConsoleW, so the text does not depend on the console's code page.
void writeText(std::FILE *stream, const QByteArray &utf8)
{
#ifdef _WIN32
    // A console shows its own code page's bytes; it takes UTF-16 whatever that is. Pipes and
    // files get UTF-8, as on Linux.
    const HANDLE handle = HANDLE(::_get_osfhandle(::_fileno(stream)));
    // GetConsoleMode succeeds only for a console handle, so this branch runs only when the stream
    // is a console and not a pipe or a file.
    if (DWORD mode; handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
        // Flushing first keeps any text still buffered by stdio ahead of what goes straight to the
        // console handle.
        std::fflush(stream);
        const QString text = QString::fromUtf8(utf8);
        DWORD written = 0;
        ::WriteConsoleW(handle, text.utf16(), DWORD(text.size()), &written, nullptr);
        return;
    }
#endif
    // Flushing after each write keeps lines written to out and to err in the order they were
    // written.
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stream);
    std::fflush(stream);
}

void writeLine(std::FILE *stream, const QString &text)
{
    // The newline is added here, so each message is one line.
    writeText(stream, text.toUtf8() + '\n');
}

// What parse() gathers: the command word, the positional paths, the -o value and the flags under
// the short names used in commandOptions, -q included. outputGiven catches a second -o.
struct CommandLine {
    QByteArray command;
    QList<QByteArray> paths;
    QByteArray output;
    bool outputGiven = false;
    QSet<QByteArray> flags;
};

// The options each command takes, besides -q.
const QHash<QByteArray, QSet<QByteArray>> &commandOptions()
{
    // Built on first call. Its keys are also the list of known commands, and an option found in
    // any of its sets counts as known when the error message is worded.
    static const QHash<QByteArray, QSet<QByteArray>> options{
        {"build", {"-o", "--jet3", "--all"}},
        {"export", {"-o", "--force", "--bom"}},
        {"check", {"--jet3"}},
    };
    return options;
}

// Empty when the command line is sound, else what is wrong with it.
QString parse(const QList<QByteArray> &arguments, CommandLine *cl)
{
    // The command must come first. A leading option such as -q is reported as a missing command.
    if (arguments.isEmpty() || arguments.first().startsWith('-'))
        return QStringLiteral("コマンドがありません（build、export、check のどれか）");
    cl->command = arguments.first();
    if (!commandOptions().contains(cl->command))
        return QStringLiteral("コマンド「%1」はありません（build、export、check のどれか）").arg(QString::fromUtf8(cl->command));
    const QSet<QByteArray> allowed = commandOptions().value(cl->command);
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray &a = arguments[i];
        // Anything after --, anything not starting with -, and a lone - are all taken as paths.
        if (optionsEnded || !a.startsWith('-') || a == "-") {
            cl->paths << a;
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // Long spellings map to the short names: --output=x.mdb gives -o with the value "x.mdb"
        // (mid(9) skips "--output="), --output takes the next argument, and --quiet becomes -q.
        QByteArray option = a;
        QByteArray value;
        bool hasValue = false;
        if (a.startsWith("--output=")) {
            option = "-o";
            value = a.mid(9);
            hasValue = true;
        } else if (a == "--output") {
            option = "-o";
        } else if (a == "--quiet") {
            option = "-q";
        }
        // Every command accepts -q. Any other option the command does not take is refused, and the
        // message says whether some other command takes it (--force given to build) or no command
        // does.
        if (option != "-q" && !allowed.contains(option)) {
            bool known = false;
            for (const QSet<QByteArray> &set : commandOptions())
                known = known || set.contains(option);
            return known ? QStringLiteral("オプション %1 は %2 では使えません").arg(QString::fromUtf8(a), QString::fromUtf8(cl->command))
                         : QStringLiteral("オプション「%1」はありません").arg(QString::fromUtf8(a));
        }
        // The value of a separate -o is taken from the next argument, which is then skipped so
        // that it is not read as a path.
        if (option == "-o") {
            if (!hasValue) {
                if (i + 1 >= arguments.size())
                    return QStringLiteral("%1 のあとに出力先のパスを書いてください").arg(QString::fromUtf8(a));
                value = arguments[++i];
            }
            if (cl->outputGiven)
                return QStringLiteral("出力先（-o）が二つあります");
            if (value.isEmpty())
                return QStringLiteral("出力先のパスが空です");
            cl->output = value;
            cl->outputGiven = true;
            continue;
        }
        // Flags are kept in a set, so a repeated flag such as --bom --bom is accepted.
        cl->flags.insert(option);
    }
    // Every command takes exactly one path, and the message names what kind of path it should be.
    if (cl->paths.size() != 1) {
        const QString what = cl->command == "build"    ? QStringLiteral("CSV ファイルのフォルダー")
                             : cl->command == "export" ? QStringLiteral("データベース ファイル")
                                                       : QStringLiteral("データベース ファイルか CSV ファイルのフォルダー");
        return QStringLiteral("%1 には、%2を一つ指定してください").arg(QString::fromUtf8(cl->command), what);
    }
    if (cl->paths.first().isEmpty())
        return QStringLiteral("パスが空です");
    // build and export need -o. check takes none.
    if (allowed.contains("-o") && !cl->outputGiven)
        return QStringLiteral("出力先を -o で指定してください");
    return {};
}

} // namespace

// Returns the exit status: 0 when done, 1 for a data or file problem or for findings from check,
// and 2 for a bad command line.
int run(const QList<QByteArray> &arguments, std::FILE *out, std::FILE *err)
{
    // --help, -h and --version are looked for only before --, so they win even over an invalid
    // command line; after -- they are paths.
    const qsizetype end = arguments.indexOf("--");
    const QList<QByteArray> options = end < 0 ? arguments : arguments.first(end);
    if (options.contains("--help") || options.contains("-h")) {
        writeText(out, QByteArray(help));
        return 0;
    }
    if (options.contains("--version")) {
        writeLine(out, QStringLiteral("pipe-db " PIPE_VERSION));
        return 0;
    }

    CommandLine cl;
    if (const QString wrong = parse(arguments, &cl); !wrong.isEmpty()) {
        writeLine(err, Message{Severity::Error, QString(), wrong}.line());
        writeLine(err, QStringLiteral("使い方は pipe-db --help で示します"));
        return 2;
    }

    const bool quiet = cl.flags.contains("-q");
    // check reports on standard output, while build and export report on standard error.
    std::FILE *stream = cl.command == "check" ? out : err;
    Diagnostics d([&](const Message &m) {
        // With -q, only warnings and errors are written; every other severity is dropped.
        if (!quiet || m.severity == Severity::Warning || m.severity == Severity::Error)
            writeLine(stream, m.line());
    });
    jet::WriteOptions write;
    write.version = cl.flags.contains("--jet3") ? jet::Version::Jet3 : jet::Version::Jet4;
    // Code page 932 is fixed, and only the Jet version follows --jet3. check receives the same
    // write options as build.
    write.codePage = 932;

    if (cl.command == "build") {
        BuildOptions options;
        options.write = write;
        options.all = cl.flags.contains("--all");
        return build(cl.paths.first(), cl.output, options, &d) ? 0 : 1;
    }
    if (cl.command == "export") {
        ExportOptions options;
        options.force = cl.flags.contains("--force");
        options.bom = cl.flags.contains("--bom");
        return exportCsv(cl.paths.first(), cl.output, options, &d) ? 0 : 1;
    }
    // check returns false when it could not read its input. In that case the summary line is
    // skipped, and the status is 0 only when the input was read and no problem was counted.
    const bool read = check(cl.paths.first(), write, &d);
    if (read)
        d.progress(nativepath::display(cl.paths.first()),
                   d.problems() ? QStringLiteral("問題が %1 件あります").arg(d.problems()) : QStringLiteral("問題は見つかりませんでした"));
    return read && d.problems() == 0 ? 0 : 1;
}

} // namespace pipedb
