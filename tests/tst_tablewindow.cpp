// The whole-table window: what each page's table shows against the file, the link with the
// navigator both ways, keys, copying, the PDF, and how the window is opened, kept and placed.
#include "cellmenu.h"
#include "fixtures.h"
#include "form1.h"
#include "keyboard.h"
#include "schema.h"
#include "settingsstore.h"
#include "tabcontrol.h"
#include "tablenavigator.h"
#include "tablewindow.h"
#include "windowcalls.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QWindow>

using namespace fixtures;

namespace {

int beeps = 0;
QList<QPair<QWindow *, bool>> topmostCalls;

// The row of `view`'s current cell, and whether the whole row is selected.
bool rowSelected(const QTableView *view, int row)
{
    return view->currentIndex().row() == row && view->selectionModel()->isRowSelected(row, {});
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The table window of `page`, open and active, so that keys go where a user's would.
TableWindow *activeTable(Form1 &form, int page)
{
    TableWindow *window = form.openTable(page);
    QApplication::processEvents();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the table window did not become active");
    return window;
}

// Types `text` as an input method would, full-width characters too.
void type(QWidget *widget, const QString &text)
{
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

int pdfPages(const QString &pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const qsizetype at = info.indexOf(QLatin1String("Pages:"));
    return at < 0 ? -1 : info.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}

QString pdfText(const QString &pdf, int page)
{
    const QString n = QString::number(page);
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n, QStringLiteral("-layout"),
                                             pdf, QStringLiteral("-")});
}

} // namespace

class TestTableWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void contents_data();
    void contents();
    void missingValues();
    void followsNavigator();
    void keys();
    void typedSize();
    void spokenCells();
    void copying_data();
    void copying();
    void pdf_data();
    void pdf();
    void opening();
    void placeAndTopmost();
};

void TestTableWindow::initTestCase()
{
    Form1::setMessagePresenter([](QWidget *, const QString &) {});
    Keyboard::setBeeper([] { ++beeps; });
    WindowCalls::setTopmostCall([](QWindow *w, bool on) {
        topmostCalls << qMakePair(w, on);
        return true;
    });
}

void TestTableWindow::contents_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("table");
    // Column → heading, for the columns worth naming; every column of the table is checked too.
    QTest::addColumn<QStringList>("headings");

    QTest::newRow("pipes") << 0 << 0 << "パイプ"
                           << QStringList{"Ａ", "呼び径 A", "Ｄ", "外径 D", "SGP_Da", "SGP 内径 Da",
                                          "SUS304TPS05_Da", "SUS-TP Sch 5 内径 Da", "SUS304TPS40_t",
                                          "SUS-TP Sch 40 厚さ t", "STPG38S30_w", "STPG Sch 30 単位重量 w",
                                          "STS38S160_w", "STS Sch 160 単位重量 w"};
    QTest::newRow("reducers") << 1 << 0 << "レジューサ"
                              << QStringList{"Ｂ", "呼び径 B", "Ｄ１", "レジューサ 大径側外径 D1", "Ｈ",
                                             "レジューサ 端面間の長さ H"};
    QTest::newRow("elbows") << 2 << 0 << "エルボ"
                            << QStringList{"Ｄ", "エルボ 外径 D", "ＦＬ", "エルボ 90° ロング 中心から端面 FL",
                                           "Ｕ", "エルボ 180° 端面の段差 U"};
    QTest::newRow("equal tees") << 3 << 0 << "同径チー"
                                << QStringList{"Ａ", "同径チー 呼び径 A", "Ｍ", "同径チー 中心から枝端面 M"};
    QTest::newRow("reducing tees") << 3 << 1 << "異径チー"
                                   << QStringList{"Ｂ", "異径チー 呼び径 B", "Ｄ２", "異径チー 枝管外径 D2"};
}

void TestTableWindow::contents()
{
    QFETCH(int, page);
    QFETCH(int, sheet);
    QFETCH(QString, table);
    QFETCH(QStringList, headings);
    ShownWindow w(pipeTables(4));
    QVERIFY(w.written);
    TableWindow *window = w.form.openTable(page);
    QVERIFY(window);
    QCOMPARE(window->sheetCount(), page == 3 ? 2 : 1);
    const TableSheetModel *model = window->model(sheet);
    QCOMPARE(model->navigator()->tableName(), table);

    // Every column the file must hold for this table, each once, Ａ and Ｂ first.
    QStringList shown;
    for (int c = 0; c < model->columnCount(); ++c)
        shown << model->sheetColumn(c).column;
    QStringList required;
    for (const schema::Column &c : schema::table(table)->columns)
        required << c.name;
    QCOMPARE(shown.mid(0, 2), (QStringList{"Ａ", "Ｂ"}));
    QCOMPARE(QSet<QString>(shown.cbegin(), shown.cend()), QSet<QString>(required.cbegin(), required.cend()));
    QCOMPARE(shown.size(), required.size());

    for (int i = 0; i < headings.size(); i += 2) {
        const int c = int(shown.indexOf(headings[i]));
        QVERIFY2(c >= 0, qPrintable(headings[i]));
        QCOMPARE(model->sheetColumn(c).heading, headings[i + 1]);
        QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::AccessibleTextRole).toString(), headings[i + 1]);
    }

    QCOMPARE(model->rowCount(), 4);
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            QCOMPARE(model->data(model->index(r, c)).toString(), expected(w.tables, table, r, shown[c]));
    const auto alignment = [model](int c) {
        return Qt::Alignment(model->data(model->index(0, c), Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;
    };
    QCOMPARE(alignment(0), Qt::AlignLeft);
    QCOMPARE(alignment(1), Qt::AlignLeft);
    QCOMPARE(alignment(2), Qt::AlignRight);
}

void TestTableWindow::missingValues()
{
    // A NULL and a column the file lacks show as empty cells; the other values stay in place.
    QList<jet::Table> tables = pipeTables(3);
    tables[2].rows[1][2] = QVariant(); // エルボ, row 2, Ｄ
    dropColumn(tables, QStringLiteral("エルボ"), QStringLiteral("ＦＳ"));
    ShownWindow w(tables);
    QVERIFY(w.written);
    const TableSheetModel *model = w.form.openTable(2)->model(0);
    QStringList columns;
    for (int c = 0; c < model->columnCount(); ++c)
        columns << model->sheetColumn(c).column;
    const int fs = int(columns.indexOf("ＦＳ")), d = int(columns.indexOf("Ｄ")), h = int(columns.indexOf("Ｈ"));
    QVERIFY2(fs >= 0 && d >= 0 && h >= 0, qPrintable(columns.join(' ')));
    for (int r = 0; r < 3; ++r)
        QCOMPARE(model->data(model->index(r, fs)).toString(), QString(""));
    QCOMPARE(model->data(model->index(1, d)).toString(), QString(""));
    QCOMPARE(model->data(model->index(0, d)).toString(), expected(w.tables, "エルボ", 0, "Ｄ"));
    QCOMPARE(model->data(model->index(1, h)).toString(), expected(w.tables, "エルボ", 1, "Ｈ"));
}

void TestTableWindow::followsNavigator()
{
    ShownWindow w(pipeTables(6));
    QVERIFY(w.written);
    TableWindow *window = w.form.openTable(3);
    TableNavigator *data4 = w.form.navigator(4), *data5 = w.form.navigator(5);
    QTableView *equal = window->view(0), *reducing = window->view(1);
    QVERIFY(rowSelected(equal, 0));

    // The navigator moves: the view follows with the whole row selected.
    data4->MoveLast();
    QVERIFY(rowSelected(equal, 5));
    data4->MovePrevious();
    QVERIFY(rowSelected(equal, 4));
    QCOMPARE(reducing->currentIndex().row(), 0);

    // A row chosen in the view moves that navigator only, and its cells show the row.
    window->setCurrentSheet(1);
    reducing->setCurrentIndex(reducing->model()->index(3, 4));
    QCOMPARE(data5->currentRow(), 3);
    QCOMPARE(data4->currentRow(), 4);
    QCOMPARE(w.form.findChild<QWidget *>("Label14")->property("text").toString(),
             expected(w.tables, "異径チー", 3, "Ａ"));
    // Another cell of the same row keeps the row and the column chosen.
    reducing->setCurrentIndex(reducing->model()->index(3, 2));
    QCOMPARE(data5->currentRow(), 3);
    QCOMPARE(reducing->currentIndex().column(), 2);
}

void TestTableWindow::keys()
{
    ShownWindow w(pipeTables(30));
    QVERIFY(w.written);
    TableWindow *window = activeTable(w.form, 0);
    QTableView *view = window->view(0);
    TableNavigator *data1 = w.form.navigator(1);
    // The keys go to the table as soon as it opens; the hidden tab strip never takes them.
    QCOMPARE(QApplication::focusWidget(), view);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(data1->currentRow(), 2);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(data1->currentRow(), 29);
    QCOMPARE(view->currentIndex().column(), view->model()->columnCount() - 1);
    // The last row and column are scrolled into view, out from under Ａ and Ｂ.
    const QRect cell = view->visualRect(view->currentIndex());
    QVERIFY(view->viewport()->rect().contains(cell));
    QVERIFY(cell.left() >= view->columnWidth(0) + view->columnWidth(1));
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(data1->currentRow(), 0);
    QCOMPARE(view->currentIndex().column(), 0);
    QCOMPARE(view->horizontalScrollBar()->value(), 0); // the row from its start, not only Ａ
    // A cell of Ａ chosen while the row is scrolled sideways keeps the view where it is.
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    view->setCurrentIndex(view->model()->index(3, 0));
    QCOMPARE(view->horizontalScrollBar()->value(), view->horizontalScrollBar()->maximum());
    QTest::keyClick(view, Qt::Key_PageDown);
    QVERIFY(data1->currentRow() > 0);
    QCOMPARE(view->currentIndex().row(), data1->currentRow());
    // Esc closes the table window, not the program.
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    QVERIFY(!w.form.isEnding());
}

void TestTableWindow::typedSize()
{
    QList<jet::Table> tables = pipeTables(4);
    const char *const sizes[][2] = {{"15", "1/2"}, {"20", "3/4"}, {"40", "1 1/2"}, {"100", "4"}};
    for (int r = 0; r < 4; ++r) {
        tables[0].rows[r][0] = QString::fromLatin1(sizes[r][0]);
        tables[0].rows[r][1] = QString::fromLatin1(sizes[r][1]);
    }
    ShownWindow w(tables);
    QVERIFY(w.written);
    QTableView *view = activeTable(w.form, 0)->view(0);
    TableNavigator *data1 = w.form.navigator(1);
    view->setFocus();
    type(view, QStringLiteral("1 1/"));
    QCOMPARE(data1->currentRow(), 2);
    QVERIFY(rowSelected(view, 2));
    QTest::qWait(Keyboard::typingPauseMs + 100);
    type(view, QStringLiteral("１００"));
    QCOMPARE(data1->currentRow(), 3);
    QTest::qWait(Keyboard::typingPauseMs + 100);
    beeps = 0;
    type(view, QStringLiteral("9"));
    QCOMPARE(beeps, 1);
    QCOMPARE(data1->currentRow(), 3);
}

void TestTableWindow::spokenCells()
{
    // What a screen reader reads of the current cell: the heading of its column and its value.
    ShownWindow w(pipeTables(3));
    QVERIFY(w.written);
    QTableView *view = activeTable(w.form, 0)->view(0);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(view);
    QVERIFY(table && table->tableInterface());
    const TableSheetModel *model = w.form.tableWindow(0)->model(0);
    const int column = 6; // the first stainless schedule's inside diameter
    QAccessibleInterface *cell = table->tableInterface()->cellAt(1, column);
    QVERIFY(cell && cell->tableCellInterface());
    QCOMPARE(cell->text(QAccessible::Name), expected(w.tables, "パイプ", 1, model->sheetColumn(column).column));
    const QList<QAccessibleInterface *> heads = cell->tableCellInterface()->columnHeaderCells();
    QCOMPARE(heads.size(), 1);
    QCOMPARE(heads.first()->text(QAccessible::Name), QStringLiteral("SUS-TP Sch 5 内径 Da"));
    // The columns kept at the left are drawn twice but announced once.
    QAccessibleInterface *frozen = QAccessible::queryAccessibleInterface(view->findChild<QTableView *>("frozenColumns"));
    QVERIFY(frozen && frozen->state().invisible);
}

void TestTableWindow::copying_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("copied");
    // The reducer table: Ａ Ｂ Ｄ１ Ｄ２ Ｈ; the fixture's values are 1, the row, 0 and the column.
    const QString heads = "呼び径 A (Ａ)\t呼び径 B (Ｂ)\tレジューサ 大径側外径 D1 (Ｄ１)\t"
                          "レジューサ 小径側外径 D2 (Ｄ２)\tレジューサ 端面間の長さ H (Ｈ)\n";
    QTest::newRow("current cell only") << "" << "レジューサ 大径側外径 D1 (Ｄ１)\n101000.25\n";
    QTest::newRow("two whole rows") << "rows 1 2"
                                    << heads + "A1-2\tB1-2\t102000.25\t102001.25\t102002.25\n"
                                               "A1-3\tB1-3\t103000.25\t103001.25\t103002.25\n";
    QTest::newRow("a block of cells") << "block"
                                      << "呼び径 B (Ｂ)\tレジューサ 大径側外径 D1 (Ｄ１)\nB1-1\t101000.25\nB1-2\t102000.25\n";
    QTest::newRow("cells apart") << "apart"
                                 << "呼び径 A (Ａ)\tレジューサ 端面間の長さ H (Ｈ)\nA1-1\t\n\t103002.25\n";
}

void TestTableWindow::copying()
{
    QFETCH(QString, selection);
    QFETCH(QString, copied);
    ShownWindow w(pipeTables(3));
    QVERIFY(w.written);
    TableWindow *window = activeTable(w.form, 1);
    QTableView *view = window->view(0);
    QItemSelectionModel *s = view->selectionModel();
    const QAbstractItemModel *m = view->model();
    s->setCurrentIndex(m->index(0, 2), QItemSelectionModel::Clear);
    if (selection == QLatin1String("rows 1 2")) {
        s->select(QItemSelection(m->index(1, 0), m->index(2, m->columnCount() - 1)), QItemSelectionModel::Select);
    } else if (selection == QLatin1String("block")) {
        s->select(QItemSelection(m->index(0, 1), m->index(1, 2)), QItemSelectionModel::Select);
    } else if (selection == QLatin1String("apart")) {
        s->select(m->index(0, 0), QItemSelectionModel::Select);
        s->select(m->index(2, 4), QItemSelectionModel::Select);
    }
    QApplication::clipboard()->clear();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), copied);
}

void TestTableWindow::pdf_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("lastColumn");
    // 150 rows: more than one sheet of paper long; the pipe table is also more than one wide.
    QTest::newRow("elbows") << 2 << "Ｕ";
    QTest::newRow("pipes") << 0 << "STS38S160_w";
}

void TestTableWindow::pdf()
{
    QFETCH(int, page);
    QFETCH(QString, lastColumn);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QFAIL("pdftoppm is missing: tools/deps.sh --test installs poppler-utils");
    constexpr int rows = 150;
    ShownWindow w(pipeTables(rows));
    QVERIFY(w.written);
    TableWindow *window = w.form.openTable(page);
    const QString table = window->model(0)->navigator()->tableName();
    const QString pdf = w.dir.file(QStringLiteral("table.pdf"));
    const int pages = window->writePdf(pdf);
    if (qEnvironmentVariableIsSet("KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("KEEP_PDF") + QLatin1Char('/') + QTest::currentDataTag() + QStringLiteral(".pdf"));
    QVERIFY(pages >= 2);
    QCOMPARE(pdfPages(pdf), pages);

    // Every page: the title, the standards, the file, the headings; the first page the first
    // row, the last page the last value of the table.
    for (int p = 1; p <= pages; ++p) {
        const QString text = pdfText(pdf, p);
        QVERIFY2(text.contains(QStringLiteral("一覧表")), qPrintable(text.left(300)));
        QVERIFY(text.contains(QStringLiteral("JIS B 2311(1991)")));
        QVERIFY(text.contains(QStringLiteral("pipe.mdb")));
        QVERIFY(text.contains(QDate::currentDate().toString(Qt::ISODate)));
        QVERIFY(text.contains(QStringLiteral("呼び径")));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\b%1 ?/ ?%2\\b").arg(p).arg(pages))));
    }
    QVERIFY(pdfText(pdf, 1).contains(expected(w.tables, table, 0, "Ａ") + QLatin1Char(' ')));
    QVERIFY(pdfText(pdf, 1).contains(expected(w.tables, table, 0, "Ｄ")));
    const QString last = pdfText(pdf, pages);
    QVERIFY(last.contains(expected(w.tables, table, rows - 1, "Ａ")));
    QVERIFY2(last.contains(expected(w.tables, table, rows - 1, lastColumn)), qPrintable(last.right(400)));

    // Drawn, not only text: the first page has ink in the table's area.
    const QString png = w.dir.file(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"), QStringLiteral("1"),
                                     QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf, png});
    const QImage image(png + QStringLiteral(".png"));
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > image.height()); // landscape
    int dark = 0;
    for (int y = image.height() / 3; y < image.height() * 2 / 3; ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    QVERIFY(dark > 100);
}

void TestTableWindow::opening()
{
    ShownWindow w(pipeTables(3));
    QVERIFY(w.written);
    // Ctrl+T on the page in front, the same window each time.
    w.form.tabs()->setCurrentIndex(2);
    w.form.activateWindow();
    QTest::keyClick(&w.form, Qt::Key_T, Qt::ControlModifier);
    TableWindow *elbows = w.form.tableWindow(2);
    QVERIFY(elbows && elbows->isVisible());
    QVERIFY(!w.form.tableWindow(0));
    elbows->close();
    QVERIFY(!elbows->isVisible());
    QTest::keyClick(&w.form, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(w.form.tableWindow(2), elbows);
    QVERIFY(elbows->isVisible());

    // 「一覧表」, the last item of a cell's menu, opens the page's table too.
    w.form.tabs()->setCurrentIndex(1);
    QWidget *cell = w.form.findChild<QWidget *>(QStringLiteral("Label15(0)"));
    QWidget *hit = cell->parentWidget()->childAt(cell->geometry().center());
    const QPoint global = cell->mapToGlobal(cell->rect().center());
    QContextMenuEvent event(QContextMenuEvent::Mouse, hit->mapFromGlobal(global), global);
    QApplication::sendEvent(hit, &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction *table = menu->actions().last();
    QCOMPARE(table->text(), QStringLiteral("一覧表"));
    table->trigger();
    menu->close();
    QVERIFY(w.form.tableWindow(1) && w.form.tableWindow(1)->isVisible());
    QVERIFY(w.form.tableWindow(1) != elbows);
}

void TestTableWindow::placeAndTopmost()
{
    topmostCalls.clear();
    QRect placed;
    {
        ShownWindow w(pipeTables(3));
        QVERIFY(w.written);
        w.form.findChild<QAction *>(QStringLiteral("FormTop_ON"))->trigger();
        TableWindow *window = w.form.openTable(0);
        QVERIFY(!topmostCalls.isEmpty());
        QCOMPARE(topmostCalls.last(), qMakePair(window->windowHandle(), true));
        w.form.findChild<QAction *>(QStringLiteral("FormTop_OFF"))->trigger();
        QVERIFY(topmostCalls.contains(qMakePair(window->windowHandle(), false)));

        window->setGeometry(QRect(window->x() + 30, window->y() + 20, 500, 300));
        placed = QRect(window->pos(), window->size());
        window->close();
    }
    QCOMPARE(SettingsStore::GetValue("Pipe", "Form1_StrtUp", "Table0W", ""), QString::number(500 * 15));
    QCOMPARE(SettingsStore::GetValue("Pipe", "Form1_StrtUp", "Table0X", ""), QString::number(placed.x() * 15));
    ShownWindow again(pipeTables(3));
    TableWindow *window = again.form.openTable(0);
    QCOMPARE(QRect(window->pos(), window->size()), placed);
    // The main window's own keys are left as they were.
    QCOMPARE(SettingsStore::GetValue("Pipe", "Form1_StrtUp", "X1", "none"), QString("none"));
}

QTEST_MAIN(TestTableWindow)
#include "tst_tablewindow.moc"
