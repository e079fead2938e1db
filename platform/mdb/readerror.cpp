/*
 * Turns a ReadError into one of two Japanese wordings. One is a full message for the window, with
 * the file's path and the table's name filled in; the other is a shorter tool text, with the
 * table's name only. The wordings sit side by side in one switch, and filled() substitutes the
 * placeholders in a single pass.
 */
#include "readerror.h"
#include "nativepath.h"

namespace {

// Both fields point at string literals, so a Wording can be returned by value with nothing to
// free.
struct Wording {
    const char16_t *window; // %1 the path, %2 the table
    const char16_t *tool;   // %2 the table
};

// Every error, both wordings side by side, so that a new case cannot be worded for one and
// forgotten for the other.
Wording wording(ReadError error)
{
    // The switch has no default label, so a compiler that warns on unhandled enumerators flags a
    // new error left out here. A value outside the enum falls through to the empty wordings below.
    switch (error) {
    case ReadError::None:
        // None is never shown, because both public functions return a null QString for it before
        // they look here.
        return {u"", u""};
    case ReadError::FileNotFound:
        return {u"ファイル '%1' が見つかりません。ファイル名とフォルダーを確認してください。",
                u"ファイルが見つかりません"};
    case ReadError::IsDirectory:
        return {u"'%1' はフォルダーです。データベース ファイルとして開けません。",
                u"フォルダーです。データベース ファイルを指定してください"};
    case ReadError::NotReadable:
        return {u"ファイル '%1' を開けません。読み取りのアクセス許可がありません。",
                u"読み取りのアクセス許可がありません"};
    case ReadError::NotDatabase:
        return {u"ファイル '%1' はデータベースとして認識できません。Access のデータベースではないか、壊れています。",
                u"Access のデータベースとして読めません（Access のファイルではないか、壊れています）"};
    case ReadError::TableMissing:
        return {u"データベース '%1' にテーブル '%2' が見つかりません。",
                u"テーブル「%2」がありません"};
    case ReadError::TableDamaged:
        return {u"データベース '%1' のテーブル '%2' を読み取れません。ファイルが壊れています。",
                u"テーブル「%2」は壊れていて読めません"};
    case ReadError::Hung:
        return {u"ファイル '%1' を読み取れません。ファイルが壊れています（読み取りが制限時間を超えました）。",
                u"読み取れません。ファイルが壊れています（読み取りが制限時間を超えました）"};
    case ReadError::ReaderMissing:
        return {u"ファイル '%1' を読み取るためのプログラム pipe-mdb-reader を起動できません。インストールを確認してください。",
                u"読み取るためのプログラム pipe-mdb-reader を起動できません。インストールを確認してください"};
    case ReadError::TableHung:
        return {u"データベース '%1' のテーブル '%2' を読み取れません。ファイルが壊れています（読み取りが制限時間を超えました）。",
                u"テーブル「%2」を読み取れません。ファイルが壊れています（読み取りが制限時間を超えました）"};
    case ReadError::NewerFormat:
        return {u"ファイル '%1' は Access 2007 以降の形式で保存されていて、読み取れません。Access 2002-2003 または Access 2000 の形式 (.mdb) で保存し直してください。",
                u"Access 2007 以降の形式で保存されていて読めません。Access 2000 または 2002-2003 の形式 (.mdb) で保存し直してください"};
    case ReadError::UnknownVersion:
        return {u"ファイル '%1' は Access のデータベースですが、形式のバージョンが不明で読み取れません。Access 2002-2003、Access 2000 または Access 97 の形式 (.mdb) で保存し直してください。",
                u"Access のデータベースですが、形式のバージョンが不明で読めません"};
    case ReadError::FolderGone:
        return {u"プログラムを起動したフォルダーがもう存在しません（削除されたか移動されました）。pipe.mdb のあるフォルダーでプログラムを起動し直してください。",
                u"作業フォルダーがもう存在しません（削除されたか移動されました）"};
    case ReadError::OverMemory:
        return {u"ファイル '%1' を読み取れません。読み取りがメモリーの上限を超えました。ファイルが壊れているか、大きすぎます。",
                u"読み取れません。読み取りがメモリーの上限を超えました（ファイルが壊れているか、大きすぎます）"};
    case ReadError::TableOverMemory:
        return {u"データベース '%1' のテーブル '%2' を読み取れません。読み取りがメモリーの上限を超えました。ファイルが壊れているか、テーブルが大きすぎます。",
                u"テーブル「%2」を読み取れません。読み取りがメモリーの上限を超えました（ファイルが壊れているか、テーブルが大きすぎます）"};
    case ReadError::Stopped:
        return {u"ファイル '%1' の読み取りが外部から停止されました。ファイルが壊れているとは限りません。プログラムを起動し直してください。",
                u"読み取りが外部から停止されました（ファイルが壊れているとは限りません）"};
    case ReadError::TableStopped:
        return {u"データベース '%1' のテーブル '%2' の読み取りが外部から停止されました。ファイルが壊れているとは限りません。プログラムを起動し直してください。",
                u"テーブル「%2」の読み取りが外部から停止されました（ファイルが壊れているとは限りません）"};
    }
    return {u"", u""};
}

// Not QString::arg: a path or a table name may itself hold "%1".
QString filled(const char16_t *pattern, const QString &path, const QString &table)
{
    const QString text = QString::fromUtf16(pattern);
    QString out;
    out.reserve(text.size() + path.size() + table.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // This is one pass, and inserted text is never scanned again. With path "a%2b", the
        // pattern "'%1'" gives "'a%2b'", whereas chained arg() calls would put the table in place
        // of "%2". A '%' before any other character, or at the end of the pattern, is kept as it
        // is.
        if (text[i] == QLatin1Char('%') && i + 1 < text.size() && (text[i + 1] == QLatin1Char('1') || text[i + 1] == QLatin1Char('2'))) {
            out += text[++i] == QLatin1Char('1') ? path : table;
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace

QString readErrorMessage(ReadError error, const QString &path, const QString &table)
{
    if (error == ReadError::None)
        return {};
    return filled(wording(error).window, path, table);
}

QString readErrorMessage(ReadError error, const QByteArray &nativePath, const QString &table)
{
    // display() escapes the bytes that are not UTF-8 and the control characters, so the message
    // shows a recognisable path on one line.
    return readErrorMessage(error, nativepath::display(nativePath), table);
}

QString readErrorToolText(ReadError error, const QString &table)
{
    if (error == ReadError::None)
        return {};
    // The tool wordings use only %2; a %1 in one of them would be replaced by nothing.
    return filled(wording(error).tool, QString(), table);
}
