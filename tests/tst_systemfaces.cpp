// The Japanese faces that the Windows build falls back on where none of Windows' own is installed,
// as under wine with the host's fonts: run here on this machine's fonts, which Windows does not
// have, and on Noto's alone, whose Chinese and Korean forms Qt lists before the Japanese one.
#include "systemfaces.h"

#include <QFontDatabase>
#include <QTest>

class TestSystemFaces : public QObject
{
    Q_OBJECT
private slots:
    void japaneseGothicsFirst();
};

void TestSystemFaces::japaneseGothicsFirst()
{
    const QStringList faces = systemJapaneseFamilies();
    qInfo("%s", qPrintable(faces.join(QStringLiteral(" | "))));
    QVERIFY(!faces.isEmpty());
    QVERIFY(faces.size() <= 4);
    for (const QString &face : faces) {
        QVERIFY2(QFontDatabase::writingSystems(face).contains(QFontDatabase::Japanese), qPrintable(face));
        QVERIFY2(!face.contains(QLatin1String("Serif")), qPrintable(face));
    }
    const QStringList installed = QFontDatabase::families();
    for (const char *windows : {"MS UI Gothic", "MS Gothic", "Meiryo", "Yu Gothic"}) {
        if (installed.contains(QLatin1String(windows), Qt::CaseInsensitive))
            QSKIP("Windows' own faces are installed: they come first, whatever their names");
    }
    const QStringList all = QFontDatabase::families(QFontDatabase::Japanese);
    if (all.contains(QStringLiteral("Noto Sans CJK JP")) && !all.contains(QStringLiteral("IPAGothic")))
        QCOMPARE(faces.first(), QStringLiteral("Noto Sans CJK JP"));
    else if (all.filter(QStringLiteral("Gothic")).size() > 0)
        QVERIFY2(faces.first().contains(QLatin1String("Gothic")), qPrintable(faces.first()));
}

QTEST_MAIN(TestSystemFaces)
#include "tst_systemfaces.moc"
