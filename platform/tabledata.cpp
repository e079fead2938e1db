/*
 * Turns a ReadError into the Japanese message the user reads, filling in the file path and, for
 * errors about one table, the table name. The byte-path overload converts the path with
 * nativepath::display() and passes it to the text overload, so both give the same words.
 */
#include "tabledata.h"
#include "nativepath.h"

QString readErrorMessage(ReadError error, const QString &path, const QString &table)
{
    // Each enumerator has its own case. None yields an empty string, so an error-free read
    // produces no message.
    switch (error) {
    case ReadError::None:
        return {};
    case ReadError::FileNotFound:
        return QStringLiteral("ファイル '%1' が見つかりません。ファイル名とフォルダーを確認してください。").arg(path);
    case ReadError::IsDirectory:
        return QStringLiteral("'%1' はフォルダーです。データベース ファイルとして開けません。").arg(path);
    case ReadError::NotReadable:
        return QStringLiteral("ファイル '%1' を開けません。読み取りのアクセス許可がありません。").arg(path);
    case ReadError::NotDatabase:
        return QStringLiteral("ファイル '%1' はデータベースとして認識できません。Access のデータベースではないか、壊れています。").arg(path);
    case ReadError::TableMissing:
        // The five Table* cases call arg(path, table), so %1 takes the path and %2 the table. The
        // file-level cases ignore `table`.
        return QStringLiteral("データベース '%1' にテーブル '%2' が見つかりません。").arg(path, table);
    case ReadError::TableDamaged:
        return QStringLiteral("データベース '%1' のテーブル '%2' を読み取れません。ファイルが壊れています。").arg(path, table);
    case ReadError::Hung:
        return QStringLiteral("ファイル '%1' を読み取れません。ファイルが壊れています（読み取りが制限時間を超えました）。").arg(path);
    case ReadError::ReaderMissing:
        return QStringLiteral("ファイル '%1' を読み取るためのプログラム pipe-mdb-reader を起動できません。インストールを確認してください。").arg(path);
    case ReadError::TableHung:
        return QStringLiteral("データベース '%1' のテーブル '%2' を読み取れません。ファイルが壊れています（読み取りが制限時間を超えました）。").arg(path, table);
    case ReadError::NewerFormat:
        return QStringLiteral("ファイル '%1' は Access 2007 以降の形式で保存されていて、読み取れません。Access 2002-2003 または Access 2000 の形式 (.mdb) で保存し直してください。").arg(path);
    case ReadError::UnknownVersion:
        return QStringLiteral("ファイル '%1' は Access のデータベースですが、形式のバージョンが不明で読み取れません。Access 2002-2003、Access 2000 または Access 97 の形式 (.mdb) で保存し直してください。").arg(path);
    case ReadError::FolderGone:
        // This is the only case that fills in nothing: the working folder is gone, so there is no
        // path to name.
        return QStringLiteral("プログラムを起動したフォルダーがもう存在しません（削除されたか移動されました）。pipe.mdb のあるフォルダーでプログラムを起動し直してください。");
    case ReadError::OverMemory:
        return QStringLiteral("ファイル '%1' を読み取れません。読み取りがメモリーの上限を超えました。ファイルが壊れているか、大きすぎます。").arg(path);
    case ReadError::TableOverMemory:
        return QStringLiteral("データベース '%1' のテーブル '%2' を読み取れません。読み取りがメモリーの上限を超えました。ファイルが壊れているか、テーブルが大きすぎます。").arg(path, table);
    case ReadError::Stopped:
        return QStringLiteral("ファイル '%1' の読み取りが外部から停止されました。ファイルが壊れているとは限りません。プログラムを起動し直してください。").arg(path);
    case ReadError::TableStopped:
        return QStringLiteral("データベース '%1' のテーブル '%2' の読み取りが外部から停止されました。ファイルが壊れているとは限りません。プログラムを起動し直してください。").arg(path, table);
    }
    // Reached only for a value outside the enumerators, such as one cast from an int. It gives an
    // empty string, as None does.
    return {};
}

QString readErrorMessage(ReadError error, const QByteArray &nativePath, const QString &table)
{
    return readErrorMessage(error, nativepath::display(nativePath), table);
}
