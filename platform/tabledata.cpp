#include "tabledata.h"

#include <QDataStream>

ReadError DatabaseResult::errorFor(const QString &table) const
{
    if (fileError != ReadError::None)
        return fileError;
    const auto it = tables.constFind(table);
    return it == tables.constEnd() ? ReadError::TableMissing : it->error;
}

QString readErrorMessage(ReadError error, const QString &path, const QString &table)
{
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
        return QStringLiteral("データベース '%1' にテーブル '%2' が見つかりません。").arg(path, table);
    case ReadError::TableDamaged:
        return QStringLiteral("データベース '%1' のテーブル '%2' を読み取れません。ファイルが壊れています。").arg(path, table);
    case ReadError::Hung:
        return QStringLiteral("ファイル '%1' を読み取れません。ファイルが壊れています（読み取りが制限時間またはメモリーの上限を超えました）。").arg(path);
    case ReadError::ReaderMissing:
        return QStringLiteral("ファイル '%1' を読み取るためのプログラム pipe-mdb-reader を起動できません。インストールを確認してください。").arg(path);
    }
    return {};
}

QDataStream &operator<<(QDataStream &out, const DatabaseResult &r)
{
    out << qint32(r.fileError) << qint32(r.tables.size());
    for (auto it = r.tables.cbegin(); it != r.tables.cend(); ++it)
        out << it.key() << qint32(it->error) << it->data.columns << it->data.rows;
    return out;
}

QDataStream &operator>>(QDataStream &in, DatabaseResult &r)
{
    qint32 fileError = 0, count = 0;
    in >> fileError >> count;
    r = DatabaseResult();
    r.fileError = ReadError(fileError);
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString name;
        qint32 error = 0;
        TableResult t;
        in >> name >> error >> t.data.columns >> t.data.rows;
        t.error = ReadError(error);
        r.tables.insert(name, t);
    }
    return in;
}
