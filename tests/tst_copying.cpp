// Copying out of the window: the cell menu, the size as text for a spreadsheet (Ctrl+C), and the
// drawing as a picture.
#include "boundcell.h"
#include "drawingbox.h"
#include "fixtures.h"
#include "form1.h"
#include "pagetable.h"
#include "tabcontrol.h"
#include "tablenavigator.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#if PIPE_COPIES_SVG
#include <QSvgRenderer>
#endif
#include <QTabBar>
#include <QTest>

using namespace fixtures;

namespace {

// The expected copies of every navigator's size: "[Data1]", then the two lines that are copied.
QHash<QString, QString> expectedCopies()
{
    QHash<QString, QString> copies;
    QFile f(QStringLiteral(PIPE_SOURCE_DIR "/tests/data/copied-sizes.txt"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return copies;
    QString section;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#')) || line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')))
            section = line.mid(1, line.size() - 2);
        else
            copies[section] += line + QLatin1Char('\n');
    }
    return copies;
}

void showPageOf(Form1 &form, const QWidget *w)
{
    for (int page = 0; page < int(pageTable().size()); ++page)
        if (form.tabs()->page(page)->isAncestorOf(w))
            form.tabs()->setCurrentIndex(page);
}

// A right click at the middle of `cell`, delivered to whatever the pointer finds there: the cell,
// or a hover region in front of it. Returns the menu that opened.
QMenu *rightClick(Form1 &form, BoundCell *cell)
{
    showPageOf(form, cell);
    QWidget *parent = cell->parentWidget();
    QWidget *hit = parent->childAt(cell->geometry().center());
    if (!hit)
        return nullptr;
    const QPoint global = cell->mapToGlobal(cell->rect().center());
    QContextMenuEvent event(QContextMenuEvent::Mouse, hit->mapFromGlobal(global), global);
    QApplication::sendEvent(hit, &event);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

QAction *item(QMenu *menu, const char *text)
{
    for (QAction *a : menu->actions())
        if (a->text() == QString::fromUtf8(text))
            return a;
    return nullptr;
}

// Runs the menu item `text` of `cell`'s menu.
bool copyFromMenu(Form1 &form, const char *cell, const char *text)
{
    QMenu *menu = rightClick(form, form.findChild<BoundCell *>(QString::fromLatin1(cell)));
    QAction *action = menu ? item(menu, text) : nullptr;
    if (!action)
        return false;
    action->trigger();
    menu->close();
    return true;
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace

class TestCopying : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cellMenu_data();
    void cellMenu();
    void sizeTexts_data();
    void sizeTexts();
    void chosenScheduleInHeader();
    void captionsAndOddValues();
    void nothingReadCopiesEmptyValues();
    void picture_data();
    void picture();
};

void TestCopying::init()
{
    Form1::setMessagePresenter([](QWidget *, const QString &) {});
    QGuiApplication::clipboard()->clear();
}

void TestCopying::cellMenu_data()
{
    QTest::addColumn<QString>("cell");
    QTest::newRow("SGP cell under its hover region") << "Label9(1)";
    QTest::newRow("reducer cell under its hover region") << "Label16(3)";
    QTest::newRow("nominal size below the drawing") << "Label3";
    QTest::newRow("FL cell in front of its region") << "Label18(10)";
    QTest::newRow("reducing tee cell") << "Label19(4)";
    QTest::newRow("equal tee nominal size") << "Label8";
}

// Every cell has the menu, and its value copies exactly as shown.
void TestCopying::cellMenu()
{
    QFETCH(QString, cell);
    ShownWindow window(pipeTables(3));
    QVERIFY(window.written);
    Form1 &form = window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *c = form.findChild<BoundCell *>(cell);
    QVERIFY(c);
    QMenu *menu = rightClick(form, c);
    QVERIFY(menu);
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    QCOMPARE(texts, (QStringList{QStringLiteral("値をコピー"), QStringLiteral("この寸法をすべてコピー"),
                                 QStringLiteral("図をコピー"), QStringLiteral("一覧表")}));
    QAction *value = menu->actions().first();
    QVERIFY(value->isEnabled());
    value->trigger();
    menu->close();
    QCOMPARE(clipboardText(), c->text());
    QVERIFY(!c->text().isEmpty());
}

void TestCopying::sizeTexts_data()
{
    QTest::addColumn<int>("navigator");
    QTest::addColumn<QString>("how"); // a key, or a cell whose menu copies
    QTest::newRow("pipes, Ctrl+C") << 1 << "Ctrl+C";
    QTest::newRow("pipes, from a cell") << 1 << "Label12(3)";
    QTest::newRow("reducers, from the nominal size") << 2 << "Label4";
    QTest::newRow("reducers, Ctrl+Shift+C is the same") << 2 << "Ctrl+Shift+C";
    QTest::newRow("elbows, Ctrl+C") << 3 << "Ctrl+C";
    QTest::newRow("elbows, from a cell") << 3 << "Label18(7)";
    QTest::newRow("equal tee, Ctrl+C") << 4 << "Ctrl+C";
    QTest::newRow("equal tee, from a cell") << 4 << "Label19(3)";
    QTest::newRow("reducing tee, Ctrl+Shift+C") << 5 << "Ctrl+Shift+C";
    QTest::newRow("reducing tee, from a cell") << 5 << "Label19(8)";
    QTest::newRow("reducing tee, from its nominal size") << 5 << "Label13";
}

// The size as text: a header naming each cell, a line of values, every navigator on row 2 of the
// fixture; Ctrl+C from wherever the focus is.
void TestCopying::sizeTexts()
{
    QFETCH(int, navigator);
    QFETCH(QString, how);
    const QHash<QString, QString> copies = expectedCopies();
    QCOMPARE(copies.size(), 5);
    ShownWindow window(pipeTables(3));
    QVERIFY(window.written);
    Form1 &form = window.form;
    QVERIFY(QTest::qWaitForWindowActive(&form));
    for (int n = 1; n <= 5; ++n)
        form.navigator(n)->MoveNext();
    const int pages[] = {0, 0, 1, 2, 3, 3};
    form.tabs()->setCurrentIndex(pages[navigator]);
    if (how.startsWith(QLatin1String("Ctrl+"))) {
        // On the pipe page from a selector, else from the tab strip.
        QWidget *focus = form.tabs()->tabBar();
        if (navigator == 1)
            focus = form.findChild<QComboBox *>(QStringLiteral("Combo3"));
        focus->setFocus();
        QTest::keySequence(focus, QKeySequence(how));
    } else {
        QVERIFY(copyFromMenu(form, qPrintable(how), "この寸法をすべてコピー"));
    }
    QCOMPARE(clipboardText(), copies.value(QStringLiteral("Data%1").arg(navigator)));
}

void TestCopying::chosenScheduleInHeader()
{
    const auto tables = pipeTables(3);
    ShownWindow window(tables);
    QVERIFY(window.written);
    Form1 &form = window.form;
    form.findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentIndex(3); // Sch 40
    QVERIFY(copyFromMenu(form, "Label10(2)", "この寸法をすべてコピー"));
    const QStringList lines = clipboardText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    const QStringList heads = lines[0].split(QLatin1Char('\t'));
    const QStringList values = lines[1].split(QLatin1Char('\t'));
    const int t = heads.indexOf(QStringLiteral("SUS-TP 厚さ t (SUS304TPS40_t)"));
    QVERIFY(t >= 0);
    QCOMPARE(values[t], expected(tables, QStringLiteral("パイプ"), 0, QStringLiteral("SUS304TPS40_t")));
}

// A cell that shows its caption copies as empty, a NULL as empty, and a stored tab or line break
// cannot split the row.
void TestCopying::captionsAndOddValues()
{
    auto tables = pipeTables(3);
    dropColumn(tables, QStringLiteral("エルボ"), QStringLiteral("Ｋ"));
    QList<QVariant> &row = tables[2].rows[0];
    row[0] = QStringLiteral("15\t(1/2)");
    row[1] = QStringLiteral("1/2\nB");
    for (int c = 0; c < tables[2].columns.size(); ++c)
        if (tables[2].columns[c].name == QStringLiteral("Ｐ"))
            row[c] = QVariant();
    ShownWindow window(tables);
    QVERIFY(window.written);
    Form1 &form = window.form;
    auto *k = form.findChild<BoundCell *>(QStringLiteral("Label18(6)"));
    QCOMPARE(k->text(), QStringLiteral("K"));

    QMenu *menu = rightClick(form, k);
    QVERIFY(menu);
    QVERIFY(!menu->actions().first()->isEnabled()); // 値をコピー: a caption is no value
    item(menu, "この寸法をすべてコピー")->trigger();
    menu->close();
    const QStringList lines = clipboardText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    const QStringList heads = lines[0].split(QLatin1Char('\t'));
    const QStringList values = lines[1].split(QLatin1Char('\t'));
    QCOMPARE(values.size(), heads.size());
    QCOMPARE(values.size(), 14);
    QCOMPARE(values[heads.indexOf(QStringLiteral("呼び径 A (Ａ)"))], QStringLiteral("15 (1/2)"));
    QCOMPARE(values[heads.indexOf(QStringLiteral("呼び径 B (Ｂ)"))], QStringLiteral("1/2 B"));
    QCOMPARE(values[heads.indexOf(QStringLiteral("エルボ 180° 端面から背まで K (Ｋ)"))], QString());
    QCOMPARE(values[heads.indexOf(QStringLiteral("エルボ 180° 中心間距離 P (Ｐ)"))], QString());
    QCOMPARE(values[heads.indexOf(QStringLiteral("エルボ 180° 端面の段差 U (Ｕ)"))],
             expected(tables, QStringLiteral("エルボ"), 0, QStringLiteral("Ｕ")));

    // The value of a stored NULL is an empty text, which copies as it is.
    QVERIFY(copyFromMenu(form, "Label18(7)", "値をコピー"));
    QCOMPARE(clipboardText(), QString());
}

void TestCopying::nothingReadCopiesEmptyValues()
{
    WorkDir dir; // no pipe.mdb: every cell shows its caption
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.tabs()->setCurrentIndex(1);
    QTest::keySequence(form.tabs()->tabBar(), QKeySequence::Copy);
    const QStringList lines = clipboardText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].count(QLatin1Char('\t')), 13);
    QCOMPARE(lines[1], QString(13, QLatin1Char('\t')));
}

void TestCopying::picture_data()
{
    QTest::addColumn<QString>("cell");        // whose menu copies the picture
    QTest::addColumn<QStringList>("shown");   // cells whose text the picture holds
    QTest::addColumn<QString>("navigator");   // a caption the picture must not hold
    QTest::newRow("pipes") << "Label9(0)" << QStringList{"Label1", "Label9(0)", "Label12(3)"} << "パ イ プ";
    QTest::newRow("reducers") << "Label3" << QStringList{"Label3", "Label4", "Label17(3)"} << "レジューサ";
    QTest::newRow("tees") << "Label19(6)" << QStringList{"Label7", "Label13", "Label19(6)"} << "同 径 チ ー";
}

// The drawing box with its values, and the nominal size where it stands below the box, at twice
// the screen's scale and as SVG where the build writes SVG; never the navigators.
void TestCopying::picture()
{
    QFETCH(QString, cell);
    QFETCH(QStringList, shown);
    QFETCH(QString, navigator);
    ShownWindow window(pipeTables(3));
    QVERIFY(window.written);
    Form1 &form = window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(copyFromMenu(form, qPrintable(cell), "図をコピー"));

    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data && data->hasImage());
    const QImage image = qvariant_cast<QImage>(data->imageData());
    auto *first = form.findChild<BoundCell *>(shown.first());
    QWidget *page = form.tabs()->page(form.tabs()->currentIndex());
    const QWidget *box = page->findChild<DrawingBox *>();
    QRect whole = box->geometry();
    if (first->parentWidget() == page)
        whole |= first->geometry();
    const qreal scale = 2 * form.devicePixelRatioF();
    QCOMPARE(image.size(), whole.size() * scale);
    // Inside a cell's border the picture is the cell's white.
    const QPoint corner = first->mapTo(page, QPoint(2, 2)) - whole.topLeft();
    QCOMPARE(image.pixelColor(corner * scale), QColor(Qt::white));

#if PIPE_COPIES_SVG
    const QByteArray svg = data->data(QStringLiteral("image/svg+xml"));
    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.viewBoxF(), QRectF(QPointF(), whole.size()));
    const QString svgText = QString::fromUtf8(svg);
    for (const QString &name : shown) {
        const QString text = form.findChild<BoundCell *>(name)->text();
        QVERIFY2(svgText.contains(text), qPrintable(name + QLatin1Char(' ') + text));
    }
    QVERIFY(!svgText.contains(navigator));
#else
    QVERIFY(!data->hasFormat(QStringLiteral("image/svg+xml")));
    Q_UNUSED(navigator);
#endif
}

QTEST_MAIN(TestCopying)
#include "tst_copying.moc"
