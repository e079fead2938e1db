// Whatever sits in the working folder as pipe.mdb, and whatever the settings file holds, the
// window opens, says what is wrong, never shows a value that is not the stored one, and leaves
// pipe.mdb untouched. Each case starts the real window in a scratch folder.
#include "boundcell.h"
#include "fixtures.h"
#include "form1.h"
#include "tablenavigator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;

namespace {

QStringList messages;

struct Case {
    std::optional<QList<jet::Table>> tables; // what the file was made from
    bool whole = true; // false: cut short, so any table may be lost, but none may be wrong
    bool skip = false;
    QString why;
};

QByteArray checksum(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A fixture file cut short after `keep` bytes; keep <= 0 counts back from the end.
bool writeCut(const QString &path, jet::Version version, qint64 keep)
{
    if (!write(path, pipeTables(), version))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    return f.resize(keep > 0 ? keep : f.size() + keep);
}

Case prepare(const QString &kind, const QString &path)
{
    Case c;
    auto withTables = [&](QList<jet::Table> tables, jet::Version version = jet::Version::Jet4) {
        c.tables = tables;
        if (!write(path, tables, version))
            c.skip = true, c.why = QStringLiteral("fixture not written");
    };
    if (kind == QLatin1String("missing")) {
    } else if (kind == QLatin1String("folder")) {
        QDir().mkdir(path);
    } else if (kind == QLatin1String("unreadable")) {
        if (::geteuid() == 0)
            return {{}, true, true, QStringLiteral("permissions do not bind root")};
        writeBytes(path, "x");
        QFile::setPermissions(path, QFileDevice::Permissions());
    } else if (kind == QLatin1String("empty")) {
        writeBytes(path, {});
    } else if (kind == QLatin1String("text")) {
        writeBytes(path, "Ａ,Ｂ,Ｄ\n15,1/2,21.7\n");
    } else if (kind == QLatin1String("zeros")) {
        writeBytes(path, QByteArray(16384, '\0'));
    } else if (kind == QLatin1String("fifo")) {
        ::mkfifo(QFile::encodeName(path).constData(), 0600); // opening it would wait for a writer
    } else if (kind.startsWith(QLatin1String("cut"))) { // cut4-N, cut3-N: Jet version, bytes kept
        const QStringList parts = kind.mid(3).split(QLatin1Char('-'));
        const auto version = parts[0] == QLatin1String("3") ? jet::Version::Jet3 : jet::Version::Jet4;
        const qint64 bytes = parts[1].toLongLong();
        if (!writeCut(path, version, parts.size() > 2 ? -bytes : bytes))
            c.skip = true, c.why = QStringLiteral("fixture not written");
        c.tables = pipeTables();
        c.whole = false;
    } else if (kind.startsWith(QLatin1String("regression:"))) {
        const QString source = QStringLiteral(PIPE_SOURCE_DIR "/fuzz/regressions/mdb/") + kind.mid(11);
        if (!QFile::copy(source, path))
            return {{}, true, true, QStringLiteral("no such regression input")};
    } else if (kind == QLatin1String("no table")) {
        auto tables = pipeTables();
        tables.removeAt(2); // エルボ
        withTables(tables);
    } else if (kind == QLatin1String("no column")) {
        auto tables = pipeTables();
        dropColumn(tables, QStringLiteral("エルボ"), QStringLiteral("Ｋ"));
        dropColumn(tables, QStringLiteral("パイプ"), QStringLiteral("SUS304TPS05_Da")); // bound by Combo1
        withTables(tables);
    } else if (kind == QLatin1String("no rows")) {
        auto tables = pipeTables();
        for (jet::Table &t : tables)
            t.rows.clear();
        withTables(tables);
    } else if (kind == QLatin1String("nulls")) {
        auto tables = pipeTables();
        tables[0].rows[0][1] = QVariant(); // Ｂ, text
        tables[0].rows[0][2] = QVariant(); // Ｄ, number
        tables[2].rows.last()[8] = QVariant(); // Ｕ on the last row
        withTables(tables);
    } else if (kind == QLatin1String("long text")) {
        auto tables = pipeTables();
        tables[1].columns[0].textLength = 255;
        tables[1].rows[0][0] = QString(255, QChar(u'管'));
        withTables(tables);
    } else if (kind == QLatin1String("markup")) {
        auto tables = pipeTables();
        tables[0].rows[0][0] = QStringLiteral("<b>15</b>");
        tables[0].rows[0][1] = QStringLiteral("<img src=x>&amp;");
        withTables(tables);
    } else if (kind == QLatin1String("cp932")) {
        // Characters that code page 932 and glibc's Shift-JIS decode differently.
        auto tables = pipeTables();
        tables[0].rows[0][0] = QStringLiteral("C:\\15");
        tables[0].rows[0][1] = QStringLiteral("1/2～①");
        tables[3].rows[0][0] = QStringLiteral("－∥￢");
        tables[3].rows[0][1] = QStringLiteral("～\\");
        withTables(tables, jet::Version::Jet3);
    } else {
        qFatal("unknown case %s", qPrintable(kind));
    }
    return c;
}

// What a cell must show: the stored value while its navigator stands on a row and its table has
// the column, its caption otherwise.
QString shouldShow(Form1 &form, const BoundCell *cell, const std::optional<QList<jet::Table>> &tables)
{
    const TableNavigator *nav = navigatorOf(form, cell);
    if (!tables || nav->currentRow() < 0)
        return cell->caption();
    for (const jet::Table &t : *tables)
        if (t.name == nav->tableName())
            for (const jet::Column &c : t.columns)
                if (c.name == nav->columnOf(cell))
                    return expected(*tables, t.name, nav->currentRow(), c.name);
    return cell->caption();
}

// The in-file position the window starts at when nothing usable is stored.
QPoint designPosition()
{
    const QString saved = settingsFile() + QStringLiteral(".aside");
    QFile::remove(saved);
    QFile::rename(settingsFile(), saved);
    QPoint pos;
    {
        Form1 form;
        pos = form.pos();
    }
    QFile::rename(saved, settingsFile());
    return pos;
}

std::unique_ptr<QSettings> store()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pipe"), QStringLiteral("Pipe"));
}

const jet::Table *findTable(const QList<jet::Table> &tables, const QString &name)
{
    for (const jet::Table &t : tables)
        if (t.name == name)
            return &t;
    return nullptr;
}

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void windowOpensOnAnyFile_data();
    void windowOpensOnAnyFile();
    void settingsFaults_data();
    void settingsFaults();
    void unwritableSettingsFolder();
};

void TestBadInput::init()
{
    messages.clear();
    Form1::setMessagePresenter([](QWidget *, const QString &text) { messages << text; });
    QFile::remove(settingsFile());
}

void TestBadInput::windowOpensOnAnyFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("boxes"); // -1: any number, each matching `says`
    QTest::addColumn<QString>("says"); // a pattern every message matches

    const QString notFound = QStringLiteral("見つかりません");
    const QString notDatabase = QStringLiteral("データベースとして認識できません");
    const QString damaged = QStringLiteral("壊れています");
    QTest::newRow("no pipe.mdb") << "missing" << 5 << notFound;
    QTest::newRow("a folder named pipe.mdb") << "folder" << 5 << QStringLiteral("フォルダー");
    QTest::newRow("unreadable") << "unreadable" << 5 << QStringLiteral("アクセス許可");
    QTest::newRow("0 bytes") << "empty" << 5 << notDatabase;
    QTest::newRow("a text file") << "text" << 5 << notDatabase;
    QTest::newRow("zeros") << "zeros" << 5 << notDatabase;
    QTest::newRow("a FIFO") << "fifo" << 5 << notDatabase;
    // A cut file either fails (the whole file or table by table) or reads whole: never a table
    // with rows silently missing.
    for (const char *version : {"4", "3"}) {
        for (const char *keep : {"100", "4096", "8192", "12288", "20000", "4096-end"}) {
            const QString kind = QStringLiteral("cut%1-%2").arg(QLatin1String(version), QLatin1String(keep));
            QTest::newRow(qPrintable(QStringLiteral("Jet %1 cut at %2").arg(QLatin1String(version), QLatin1String(keep))))
                << kind << -1 << damaged;
        }
    }
    // Inputs on which libmdb itself loops or faults: the reader process is stopped.
    // It grows as it loops: stopped at the time or at the memory limit, whichever comes first.
    QTest::newRow("libmdb loops (Jet 3)") << "regression:hang-catalog-properties-jet3.mdb" << 5
                                          << QStringLiteral("壊れています|壊れているか");
    QTest::newRow("libmdb faults") << "regression:crash-catalog-usage-map-jet3.mdb" << 5 << damaged;
    QTest::newRow("a table missing") << "no table" << 1 << QStringLiteral("テーブル 'エルボ' が見つかりません");
    QTest::newRow("a column missing") << "no column" << 0 << QString();
    QTest::newRow("every table empty") << "no rows" << 0 << QString();
    QTest::newRow("NULL in text and number") << "nulls" << 0 << QString();
    QTest::newRow("255 characters") << "long text" << 0 << QString();
    QTest::newRow("markup") << "markup" << 0 << QString();
    QTest::newRow("Jet 3, code page 932") << "cp932" << 0 << QString();
}

void TestBadInput::windowOpensOnAnyFile()
{
    QFETCH(QString, kind);
    QFETCH(int, boxes);
    QFETCH(QString, says);
    WorkDir dir;
    const QString path = dir.file(QStringLiteral("pipe.mdb"));
    const Case c = prepare(kind, path);
    if (c.skip)
        QSKIP(qPrintable(c.why));
    const bool existed = QFileInfo::exists(path);
    const QByteArray before = checksum(path);

    QElapsedTimer clock;
    clock.start();
    {
        Form1 form;
        form.show();
        QVERIFY(waitReady(form));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The reader's limit is 5 s; the window shows at once and its navigators open after.
        QVERIFY(waitReady(form));
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
        QTest::qWait(50); // failures are reported from the event loop once the navigators open
        if (boxes > 0)
            QTRY_COMPARE(messages.size(), boxes);
        if (boxes == 0)
            QCOMPARE(messages, QStringList());

        const QRegularExpression pattern(says);
        for (const QString &m : std::as_const(messages)) {
            QVERIFY2(m.contains(path), qPrintable(m));
            QVERIFY2(pattern.match(m).hasMatch(), qPrintable(m));
        }
        if (c.tables && c.whole) {
            // A whole file: every navigator whose table is there with rows stands on its first.
            for (int n = 1; n <= 5; ++n) {
                const jet::Table *t = findTable(*c.tables, form.navigator(n)->tableName());
                QCOMPARE(form.navigator(n)->currentRow(), t && !t->rows.isEmpty() ? 0 : -1);
            }
        } else {
            // Anything else: one box for each navigator left without rows, none for one that
            // opened (a file cut short may still hold whole tables).
            int withoutRows = 0;
            for (int n = 1; n <= 5; ++n)
                withoutRows += form.navigator(n)->currentRow() < 0 ? 1 : 0;
            QCOMPARE(messages.size(), withoutRows);
        }

        // Every cell: the stored text, on the first row and after stepping to the last; a
        // navigator without rows stays without one.
        for (const bool last : {false, true}) {
            if (last) {
                for (int n = 1; n <= 5; ++n) {
                    TableNavigator *nav = form.navigator(n);
                    const bool hasRow = nav->currentRow() >= 0;
                    nav->MoveNext();
                    nav->MoveLast();
                    if (!hasRow)
                        QCOMPARE(nav->currentRow(), -1);
                }
            }
            for (const BoundCell *cell : form.findChildren<BoundCell *>()) {
                QCOMPARE(cell->textFormat(), Qt::PlainText);
                // A navigator over a file with no such table set: captions only.
                const TableNavigator *nav = navigatorOf(form, cell);
                const QString want = c.tables ? shouldShow(form, cell, c.tables)
                                              : (nav->currentRow() < 0 ? cell->caption() : QStringLiteral("<unexpected row>"));
                QVERIFY2(cell->text() == want, qPrintable(QStringLiteral("%1 (%2): \"%3\", not \"%4\"")
                                                             .arg(cell->objectName(), nav->columnOf(cell), cell->text(), want)));
            }
        }
        QVERIFY(form.isVisible());
        QVERIFY(!form.isEnding());
        form.close();
    }
    QCOMPARE(QFileInfo::exists(path), existed);
    if (QFileInfo(path).isFile())
        QCOMPARE(checksum(path), before);
}

void TestBadInput::settingsFaults_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("keepsOthers"); // sections and keys besides the position survive a save
    const QByteArray others = "[General]\nlanguage=ja\n\n[Other]\nkey=value\nlist=1, 2\n";
    for (const char *garbage : {"abc", "", "1e30", "nan", "-inf", "1,5", "1500 twips", "@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1)",
                                "@ByteArray(\\xff)", "\\x0"}) {
        QByteArray file = others + "\n[Form1_StrtUp]\nX1=" + garbage + "\nY1=" + garbage + "\nZ=kept\n";
        QTest::newRow(qPrintable(QStringLiteral("X1, Y1 = %1").arg(QLatin1String(garbage)))) << file << true;
    }
    QTest::newRow("X1 and Y1 as lists") << others + "[Form1_StrtUp]\nX1=1, 2\nY1=3, 4\n" << true;
    QTest::newRow("X1 twice, Y1 a section") << others + "[Form1_StrtUp]\nX1=\nX1=\x01\n[Form1_StrtUp/Y1]\na=b\n" << true;
    QTest::newRow("a line of random bytes") << others + "\n\xff\xfe[\x80=]\x00\x1b\n" << true;
    // Not INI at all.
    QByteArray noise(4096, '\0');
    QRandomGenerator rng(20240607);
    for (char &b : noise)
        b = char(rng.bounded(256));
    QTest::newRow("random bytes") << noise << false;
    QTest::newRow("a binary file with brackets") << QByteArray("[\0\0\0[[]]]=\xff\n=\n[", 16) << false;
}

void TestBadInput::settingsFaults()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, keepsOthers);
    WorkDir dir;
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), pipeTables()));
    QDir().mkpath(QFileInfo(settingsFile()).path());
    QVERIFY(writeBytes(settingsFile(), file));
    const QPoint design = designPosition();

    QVariantMap othersBefore;
    {
        const auto s = store();
        for (const QString &key : s->allKeys())
            if (!key.startsWith(QLatin1String("Form1_StrtUp/X1")) && !key.startsWith(QLatin1String("Form1_StrtUp/Y1")))
                othersBefore.insert(key, s->value(key));
    }
    {
        Form1 form;
        QCOMPARE(form.pos(), design);
        form.show();
        QVERIFY(waitReady(form));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.move(design + QPoint(30, 20));
        form.close(); // through the frame: the position is stored
        QVERIFY(!form.isEnding());
    }
    QCOMPARE(messages, QStringList());
    // The next start takes the position just stored.
    {
        Form1 again;
        QCOMPARE(again.pos(), design + QPoint(30, 20));
    }
    if (keepsOthers) {
        const auto s = store();
        for (auto it = othersBefore.cbegin(); it != othersBefore.cend(); ++it)
            QCOMPARE(s->value(it.key()), it.value());
    }
}

void TestBadInput::unwritableSettingsFolder()
{
    // The configuration folder cannot be made: its parent is a file. (Permissions would not
    // stop root, which CI runs as.)
    WorkDir dir;
    QVERIFY(write(dir.file(QStringLiteral("pipe.mdb")), pipeTables()));
    QVERIFY(writeBytes(dir.file(QStringLiteral("not-a-folder")), "x"));
    const QString configHome = dir.file(QStringLiteral("not-a-folder/config"));
    const QString previous = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configHome);
    const QPoint design = designPosition();
    {
        Form1 form;
        QCOMPARE(form.pos(), design);
        form.show();
        QVERIFY(waitReady(form));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.move(design + QPoint(30, 20));
        form.close();
        QVERIFY(!form.isEnding());
        QVERIFY(!form.isVisible());
    }
    QCOMPARE(messages, QStringList());
    QVERIFY(!QFileInfo::exists(configHome));
    {
        Form1 again; // nothing could be stored: the design position again
        QCOMPARE(again.pos(), design);
    }
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, previous);
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
