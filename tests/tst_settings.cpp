// The settings store reads and writes the user's own file and nothing else: no system-wide
// or shared file may set the window's position. On Windows it is the current user's registry
// key that VB-style programs use.
#include "settingsstore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
namespace {

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QString userConfig() { return scratch().filePath(QStringLiteral("home/.config")); }
QString xdgConfigDir() { return scratch().filePath(QStringLiteral("xdg")); }
QString systemDir() { return scratch().filePath(QStringLiteral("etc-xdg")); }

// Qt works out its configuration folders once, at the first QSettings: set them before.
const bool isolated = [] {
    qputenv("HOME", scratch().filePath(QStringLiteral("home")).toUtf8());
    qputenv("XDG_CONFIG_HOME", userConfig().toUtf8());
    qputenv("XDG_CONFIG_DIRS", xdgConfigDir().toUtf8());
    return true;
}();

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

const QByteArray kForeignPosition = "[Form1_StrtUp]\nX1=4500\nY1=-120\n";

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void othersFilesAreIgnored_data();
    void othersFilesAreIgnored();
    void positionIsSavedWhole();
};

void TestSettings::initTestCase()
{
    QVERIFY(isolated);
    QVERIFY(scratch().isValid());
    // Stands for /etc/xdg, which a test cannot write to.
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, systemDir());
}

void TestSettings::init()
{
    for (const QString &dir : {userConfig(), xdgConfigDir(), systemDir()})
        QVERIFY(QDir(dir).removeRecursively());
}

void TestSettings::othersFilesAreIgnored_data()
{
    QTest::addColumn<QString>("foreignFile");
    QTest::newRow("system-wide /etc/xdg/Pipe/Pipe.ini") << systemDir() + QStringLiteral("/Pipe/Pipe.ini");
    QTest::newRow("system-wide file for all of Pipe") << systemDir() + QStringLiteral("/Pipe.ini");
    QTest::newRow("XDG_CONFIG_DIRS") << xdgConfigDir() + QStringLiteral("/Pipe/Pipe.ini");
    QTest::newRow("user's file for all of Pipe") << userConfig() + QStringLiteral("/Pipe.ini");
}

void TestSettings::othersFilesAreIgnored()
{
    QFETCH(QString, foreignFile);
    const QString app = QStringLiteral("Pipe");
    const QString section = QStringLiteral("Form1_StrtUp");
    QVERIFY(writeFile(foreignFile, kForeignPosition));

    // Nothing of the user's yet: the defaults, not the other file's values.
    QCOMPARE(SettingsStore::GetValue(app, section, QStringLiteral("X1"), QStringLiteral("150")),
             QStringLiteral("150"));
    QCOMPARE(SettingsStore::GetValue(app, section, QStringLiteral("Y1"), QStringLiteral("435")),
             QStringLiteral("435"));

    // The user's own file still works, beside the other one, which stays as it was.
    SettingsStore::SaveValue(app, section, QStringLiteral("X1"), QStringLiteral("1500"));
    QCOMPARE(SettingsStore::GetValue(app, section, QStringLiteral("X1"), QStringLiteral("150")),
             QStringLiteral("1500"));
    QCOMPARE(SettingsStore::GetValue(app, section, QStringLiteral("Y1"), QStringLiteral("435")),
             QStringLiteral("435"));
    QVERIFY(QFile::exists(userConfig() + QStringLiteral("/Pipe/Pipe.ini")));
    QFile foreign(foreignFile);
    QVERIFY(foreign.open(QIODevice::ReadOnly));
    QCOMPARE(foreign.readAll(), kForeignPosition);
}

void TestSettings::positionIsSavedWhole()
{
    // A user's file grown by hand: the other keys and sections stay, the position is replaced.
    const QString file = userConfig() + QStringLiteral("/Pipe/Pipe.ini");
    QVERIFY(writeFile(file, "[Other]\nKeep=1\n[Form1_StrtUp]\nX1=1\nY1=2\nZ1=3\n"));
    SettingsStore::SaveValues(QStringLiteral("Pipe"), QStringLiteral("Form1_StrtUp"),
                              {{QStringLiteral("X1"), QStringLiteral("4500")}, {QStringLiteral("Y1"), QStringLiteral("-120")}});
    QSettings stored(file, QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("Form1_StrtUp/X1")).toString(), QStringLiteral("4500"));
    QCOMPARE(stored.value(QStringLiteral("Form1_StrtUp/Y1")).toString(), QStringLiteral("-120"));
    QCOMPARE(stored.value(QStringLiteral("Form1_StrtUp/Z1")).toString(), QStringLiteral("3"));
    QCOMPARE(stored.value(QStringLiteral("Other/Keep")).toString(), QStringLiteral("1"));
}

#else // Q_OS_WIN

namespace {

// A key of its own under the VB programs' area, so that the test never touches the user's place.
const QString kApp = QStringLiteral("Pipe settings test %1").arg(QCoreApplication::applicationPid());
const QString kKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\") + kApp;

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings(kKey, QSettings::NativeFormat).clear(); }
    void cleanupTestCase()
    {
        QSettings area(QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings"), QSettings::NativeFormat);
        area.remove(kApp);
    }
    void positionInTheRegistry();
    void otherValuesStay();
    void numberValueIsNothingStored();
};

void TestSettings::positionInTheRegistry()
{
    const QString section = QStringLiteral("Form1_StrtUp");
    QCOMPARE(SettingsStore::GetValue(kApp, section, QStringLiteral("X1"), QStringLiteral("150")), QStringLiteral("150"));
    SettingsStore::SaveValues(kApp, section, {{QStringLiteral("X1"), QStringLiteral("4500")}, {QStringLiteral("Y1"), QStringLiteral("-120")}});
    // As text values of the section's key, where SaveSetting would have put them.
    QSettings key(kKey + QStringLiteral("\\Form1_StrtUp"), QSettings::NativeFormat);
    QCOMPARE(key.value(QStringLiteral("X1")).typeId(), QMetaType::QString);
    QCOMPARE(key.value(QStringLiteral("X1")).toString(), QStringLiteral("4500"));
    QCOMPARE(key.value(QStringLiteral("Y1")).toString(), QStringLiteral("-120"));
    QCOMPARE(SettingsStore::GetValue(kApp, section, QStringLiteral("Y1"), QStringLiteral("435")), QStringLiteral("-120"));
}

void TestSettings::otherValuesStay()
{
    QSettings key(kKey, QSettings::NativeFormat);
    key.setValue(QStringLiteral("Other/Keep"), QStringLiteral("1"));
    key.setValue(QStringLiteral("Form1_StrtUp/Z1"), QStringLiteral("3"));
    key.sync();
    SettingsStore::SaveValues(kApp, QStringLiteral("Form1_StrtUp"), {{QStringLiteral("X1"), QStringLiteral("4500")}});
    key.sync();
    QCOMPARE(key.value(QStringLiteral("Form1_StrtUp/X1")).toString(), QStringLiteral("4500"));
    QCOMPARE(key.value(QStringLiteral("Form1_StrtUp/Z1")).toString(), QStringLiteral("3"));
    QCOMPARE(key.value(QStringLiteral("Other/Keep")).toString(), QStringLiteral("1"));
}

void TestSettings::numberValueIsNothingStored()
{
    // A DWORD put there by hand (regedit's default kind) is no stored text.
    QSettings key(kKey, QSettings::NativeFormat);
    key.setValue(QStringLiteral("Form1_StrtUp/X1"), 4500);
    key.sync();
    QCOMPARE(SettingsStore::GetValue(kApp, QStringLiteral("Form1_StrtUp"), QStringLiteral("X1"), QStringLiteral("150")),
             QStringLiteral("150"));
}

#endif

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
