/*
 * TableWindow puts each navigator's table on its own tab as a SheetView over a TableSheetModel,
 * with up to two leading non-number columns held in place by a second view laid over the first.
 * For each sheet, the view's current row and the navigator's current row follow each other through
 * signals, and guards on both sides stop the echo once they agree. Copy, print and PDF export all
 * work on the sheet in front, found through currentSheet(). printHeading gives the title that
 * printing and the PDF share, and closing emits closed() before the base close handling.
 */
#include "tablewindow.h"
#include "accessibility.h"
#include "copying.h"
#include "form2.h"
#include "keyboard.h"
#include "nativepath.h"
#include "tablenavigator.h"

#include <QAction>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The view of the fixed columns: drawn, never announced; its selection is the main view's, which
// tells a screen reader of every change itself.
class FrozenView : public QTableView
{
public:
    using QTableView::QTableView;

protected:
    // Goes straight to QAbstractItemView, so QTableView's own override, which adds the
    // announcements for a changed selection, is skipped; the changed cells are still repainted.
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override
    {
        QAbstractItemView::selectionChanged(selected, deselected);
    }
    // Skips QTableView's override in the same way, so a moving current cell is not announced
    // twice.
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        QAbstractItemView::currentChanged(current, previous);
    }
};

// Ａ and Ｂ stay at the left while the other columns scroll sideways: a second view of the same
// model and selection lies over the first one's leading columns and scrolls only up and down
// with it. The keys and the focus stay with the view below.
class SheetView : public QTableView
{
public:
    SheetView(TableSheetModel *model, QWidget *parent) : QTableView(parent), m_frozen(new FrozenView(this))
    {
        // Every row as high as one line, set while there are no rows yet: a change of the
        // default size afterwards is announced for each row of a long table.
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // A row is one line of the font plus 6 pixels; for example, a 17-pixel font gives 23-pixel
        // rows.
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        m_frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // The frozen rows must be exactly as high as the rows below, or the two views drift apart
        // as they scroll together.
        m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        setModel(model);
        setSelectionMode(ExtendedSelection);
        setSelectionBehavior(SelectItems);
        setEditTriggers(NoEditTriggers);
        setWordWrap(false);
        setCornerButtonEnabled(true);
        setHorizontalScrollMode(ScrollPerPixel);
        horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
        horizontalHeader()->setHighlightSections(true);
        verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Counts the leading columns that are not numbers, at most two and never more than the
        // model has. Text, text, number gives 2; a number in the first column gives 0, and the
        // frozen view is then hidden.
        while (m_fixed < std::min(2, model->columnCount()) && !model->isNumber(m_fixed))
            ++m_fixed;

        m_frozen->setModel(model);
        // Sharing one selection model makes a selection made in either view show in both.
        m_frozen->setSelectionModel(selectionModel());
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->setEditTriggers(NoEditTriggers);
        m_frozen->setWordWrap(false);
        m_frozen->verticalHeader()->hide();
        m_frozen->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
        m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Neither bar is shown; the frozen view moves only when the main view's vertical bar moves
        // it.
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setFrameShape(QFrame::NoFrame);
        m_frozen->setObjectName(QStringLiteral("frozenColumns"));
        accessibility::silence(m_frozen); // the same cells as the view below, which has the focus
        // The frozen view is drawn over the viewport's leading columns rather than beneath them.
        viewport()->stackUnder(m_frozen);
        m_frozen->setVisible(m_fixed > 0);

        // The frozen view's width is the sum of the fixed columns, so it is placed again each time
        // one of them is resized.
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
            if (section < m_fixed) {
                m_frozen->setColumnWidth(section, size);
                placeFrozen();
            }
        });
        // The two connections mirror each other. setValue emits nothing when the value is already
        // set, so the round trip stops after one step.
        connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
                &QAbstractSlider::setValue);
        // New rows can change the widest texts, so the columns are fitted again after a reset.
        connect(model, &QAbstractItemModel::modelReset, this, &SheetView::fitColumns);
        fitColumns();
    }

    // Receives the text typed so far; the window sets it to jump the navigator to that size.
    std::function<void(const QString &)> typed;
    std::function<void()> copy; // Ctrl+C, which QTableView would take for the current cell alone

    // For a fixed column, the horizontal offset is saved and restored around the base scroll.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override
    {
        if (index.column() >= m_fixed) {
            QTableView::scrollTo(index, hint);
            return;
        }
        // Only up and down: the fixed columns are always in view.
        const int x = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(x);
    }

protected:
    // The base resize changes the viewport height, which the frozen view's height follows.
    void resizeEvent(QResizeEvent *event) override
    {
        QTableView::resizeEvent(event);
        placeFrozen();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Handled before QTableView, and only when a copy callback is set; otherwise the base
        // class copies as usual.
        if (event->matches(QKeySequence::Copy) && copy) {
            copy();
            return;
        }
        QTableView::keyPressEvent(event);
    }

    // Typing a size jumps to it, as in the main window; a pause starts anew.
    void keyboardSearch(const QString &text) override
    {
        if (text.isEmpty() || !typed)
            return;
        // The search continues only while it is non-empty and the last key came within
        // Keyboard::typingPauseMs.
        const bool continues = !m_search.isEmpty() && m_clock.isValid() && m_clock.elapsed() <= Keyboard::typingPauseMs;
        // A space may extend a search ("1" then " " gives "1 "), but on its own it starts nothing.
        if (!continues && text == QLatin1String(" "))
            return;
        m_search = continues ? m_search + text : text;
        m_clock.start();
        typed(m_search);
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const QModelIndex current = QTableView::moveCursor(action, modifiers);
        // Home goes back to the start of the row, also when the cell it lands on is a fixed one.
        if (action == MoveHome)
            horizontalScrollBar()->setValue(0);
        // A cell that moves under the fixed columns is scrolled out from under them.
        const int covered = frozenWidth();
        // For example, with fixed columns 120 pixels wide and a cell landing at x = 80, the bar
        // moves back 40 pixels so that the cell starts at 120.
        if (current.column() >= m_fixed && visualRect(current).left() < covered)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + visualRect(current).left() - covered);
        return current;
    }

private:
    int frozenWidth() const
    {
        int w = 0;
        for (int c = 0; c < m_fixed; ++c)
            w += columnWidth(c);
        return w;
    }

    void placeFrozen()
    {
        // Sits just right of the row header and inside the frame. It is as tall as the heading and
        // viewport together, so its heading covers the main heading's leading sections.
        m_frozen->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), frozenWidth(),
                              viewport()->height() + horizontalHeader()->height());
    }

    // Each column as wide as its heading or the widest value at the ends of the table and in
    // view, without measuring every row of a long table.
    void fitColumns()
    {
        // Relies on the model being the TableSheetModel that the constructor set.
        const auto *sheet = static_cast<const TableSheetModel *>(model());
        const int rows = sheet->rowCount();
        const QFontMetrics fm = fontMetrics();
        const int margin = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
        for (int c = 0; c < sheet->columnCount(); ++c) {
            // Shaping a text costs far more than counting it: only the longest texts are measured.
            QStringList longest;
            for (int r = 0; r < rows; ++r) {
                // Beyond 200 rows only the first and last hundred are read: with 1000 rows, rows 0
                // to 99 and 900 to 999.
                if (r == 100 && rows > 200)
                    r = rows - 100;
                const QString text = sheet->data(sheet->index(r, c)).toString();
                // A longer text starts the list over. Up to eight different texts of the greatest
                // length are kept, since the same character count can still give different widths.
                if (longest.isEmpty() || text.size() > longest.first().size())
                    longest = QStringList{text};
                else if (text.size() == longest.first().size() && longest.size() < 8 && !longest.contains(text))
                    longest << text;
            }
            // The heading's own size hint is the floor, so no heading is cut.
            int w = horizontalHeader()->sectionSizeHint(c);
            for (const QString &text : std::as_const(longest))
                w = std::max(w, fm.horizontalAdvance(text) + margin);
            setColumnWidth(c, w);
        }
        for (int c = 0; c < sheet->columnCount(); ++c) {
            // The frozen view shows the fixed columns only, each exactly as wide as the same
            // column below.
            m_frozen->setColumnHidden(c, c >= m_fixed);
            if (c < m_fixed)
                m_frozen->setColumnWidth(c, columnWidth(c));
        }
        // Qt measures the heading of a few sections only; every heading shows whole.
        int lines = 1;
        for (int c = 0; c < sheet->columnCount(); ++c)
            lines = std::max(lines, int(sheet->headerData(c, Qt::Horizontal).toString().count(QLatin1Char('\n'))) + 1);
        const int height = std::max(horizontalHeader()->sizeHint().height(),
                                    lines * horizontalHeader()->fontMetrics().lineSpacing()
                                        + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 2);
        m_frozen->horizontalHeader()->setFixedHeight(height);
        // Both headings get the same fixed height so that the frozen heading lines up with the one
        // below.
        horizontalHeader()->setFixedHeight(height);
        placeFrozen();
    }

    QTableView *m_frozen;
    int m_fixed = 0;
    QString m_search;
    QElapsedTimer m_clock;
};

} // namespace

TableWindow::TableWindow(const QString &title, const QList<Sheet> &sheets, const QByteArray &databaseFile,
                         QWidget *owner)
    : QWidget(owner, Qt::Window), m_title(title), m_databaseFile(databaseFile), m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("tableWindow"));
    setWindowTitle(title + QStringLiteral(" ― 一覧表"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    layout->addWidget(m_tabs);
    m_tabs->setDocumentMode(true);
    // With a single sheet, the tab bar is hidden.
    m_tabs->setTabBarAutoHide(true);
    // The keys belong to the table: Ctrl+Tab and Ctrl+Page Down switch the tee page's tables.
    m_tabs->tabBar()->setFocusPolicy(Qt::NoFocus);

    for (const Sheet &sheet : sheets) {
        // Each model is owned by the window and each view by the tab widget, one pair per sheet at
        // the same index in m_models and m_views.
        auto *model = new TableSheetModel(sheet.navigator, sheet.columns, this);
        auto *view = new SheetView(model, m_tabs);
        view->setObjectName(QStringLiteral("sheet_") + sheet.navigator->objectName());
        view->setAccessibleName(sheet.name);
        m_models << model;
        m_views << view;
        m_tabs->addTab(view, sheet.name);

        // The navigator's row is the view's current row, and the other way round.
        TableNavigator *navigator = sheet.navigator;
        // Ignores rows out of range, such as -1 when the navigator has no row, and rows that are
        // already current; the latter stops the echo from the connection below. The current column
        // is kept, or column 0 when there is none.
        auto follow = [view, model](int row) {
            if (row < 0 || row >= model->rowCount())
                return;
            const QModelIndex current = view->currentIndex();
            if (current.isValid() && current.row() == row)
                return;
            const QModelIndex at = model->index(row, current.isValid() ? current.column() : 0);
            // Selects the whole row, not only the cell.
            view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            view->scrollTo(at);
        };
        connect(navigator, &TableNavigator::currentRowChanged, view, follow);
        // After a reset the view has lost its current index, so the navigator's row is applied
        // again.
        connect(model, &QAbstractItemModel::modelReset, view, [follow, navigator] { follow(navigator->currentRow()); });
        // The view's moves go to the navigator only when they differ from its row, which ends the
        // round trip with follow.
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, navigator,
                [navigator](const QModelIndex &current) {
                    if (current.isValid() && current.row() != navigator->currentRow())
                        navigator->moveTo(current.row());
                });
        view->typed = [navigator](const QString &size) { jumpToTypedSize(navigator, size); };
        view->copy = [this] { copy(); };
        // Shows the navigator's row before the window first appears.
        follow(navigator->currentRow());
    }

    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int sheet) {
        // currentChanged reports -1 when no tab is left.
        if (sheet >= 0 && isActiveWindow())
            m_views[sheet]->setFocus();
    });
    if (!m_views.isEmpty())
        m_views.first()->setFocus();

    QMenu *file = bar->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    QAction *printing = file->addAction(QStringLiteral("印刷…"));
    printing->setObjectName(QStringLiteral("print"));
    printing->setShortcut(QKeySequence::Print);
    connect(printing, &QAction::triggered, this, &TableWindow::print);
    QAction *pdf = file->addAction(QStringLiteral("PDF に書き出す…"));
    pdf->setObjectName(QStringLiteral("exportPdf"));
    connect(pdf, &QAction::triggered, this, &TableWindow::exportPdf);
    file->addSeparator();
    QAction *closing = file->addAction(QStringLiteral("閉じる"));
    closing->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence::Close});
    connect(closing, &QAction::triggered, this, &QWidget::close);
    QMenu *edit = bar->addMenu(QStringLiteral("編集(&E)"));
    QAction *copying = edit->addAction(QStringLiteral("コピー"));
    copying->setObjectName(QStringLiteral("copy"));
    copying->setShortcut(QKeySequence::Copy);
    connect(copying, &QAction::triggered, this, &TableWindow::copy);
    QAction *all = edit->addAction(QStringLiteral("すべて選択"));
    all->setShortcut(QKeySequence::SelectAll);
    connect(all, &QAction::triggered, this, [this] { m_views[currentSheet()]->selectAll(); });
    // These actions work from anywhere in the window, not only from the menu.
    for (QAction *a : {printing, closing, copying, all})
        a->setShortcutContext(Qt::WindowShortcut);

    resize(760, 480);
}

int TableWindow::currentSheet() const
{
    // Gives 0 instead of -1 when there is no current tab.
    return std::max(0, m_tabs->currentIndex());
}

void TableWindow::setCurrentSheet(int sheet)
{
    // Indexes out of range leave the current sheet as it is.
    if (sheet >= 0 && sheet < sheetCount())
        m_tabs->setCurrentIndex(sheet);
}

QString TableWindow::selectionText() const
{
    const QTableView *view = m_views[currentSheet()];
    const TableSheetModel *model = m_models[currentSheet()];
    QItemSelection selection = view->selectionModel()->selection();
    // With nothing selected, the current cell is copied on its own.
    if (selection.isEmpty() && view->currentIndex().isValid())
        selection.select(view->currentIndex(), view->currentIndex());
    if (selection.isEmpty())
        return {};
    // Rows and columns from the selected ranges, not from every selected cell: a whole long
    // table selected is one range.
    QList<bool> rowSelected(model->rowCount()), columnSelected(model->columnCount());
    for (const QItemSelectionRange &range : std::as_const(selection)) {
        // The end passed to fill is one past the range's bottom or right, so single-cell ranges
        // mark their own row and column.
        std::fill(rowSelected.begin() + range.top(), rowSelected.begin() + range.bottom() + 1, true);
        std::fill(columnSelected.begin() + range.left(), columnSelected.begin() + range.right() + 1, true);
    }
    QList<int> rows, columns;
    for (int r = 0; r < rowSelected.size(); ++r)
        if (rowSelected[r])
            rows << r;
    for (int c = 0; c < columnSelected.size(); ++c)
        if (columnSelected[c])
            columns << c;
    // A single range is a rectangle, so every cell of those rows and columns is in it. With
    // several ranges, the filter passes only the selected cells: selecting A1 and C3 gives rows 1
    // and 3 and columns A and C, but only those two cells.
    if (selection.size() == 1)
        return model->text(rows, columns);
    return model->text(rows, columns, [&selection, model](int r, int c) { return selection.contains(model->index(r, c)); });
}

void TableWindow::copy() const
{
    const QString text = selectionText();
    // An empty selection leaves the clipboard as it was.
    if (!text.isEmpty())
        copying::copyText(text);
}

SheetPrintHeading TableWindow::printHeading() const
{
    QString title = m_title;
    // The tab's name is added only when there is more than one sheet.
    if (sheetCount() > 1)
        title += QLatin1Char(' ') + m_tabs->tabText(currentSheet());
    return {title + QStringLiteral(" 一覧表"), Form2::standards(),
            QFileInfo(nativepath::display(m_databaseFile)).fileName(), QDate::currentDate()};
}

int TableWindow::writePdf(const QString &path) const
{
    QPdfWriter writer(path);
    // The same A4 landscape page with 12 mm margins as print() uses.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                                     QPageLayout::Millimeter));
    writer.setResolution(300);
    writer.setTitle(printHeading().title);
    writer.setCreator(QStringLiteral("Pipe handbook"));
    // The page count comes from printSheet, which the header documents as 0 when the file cannot
    // be written.
    return printSheet(&writer, *m_models[currentSheet()], printHeading());
}

void TableWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                                      QPageLayout::Millimeter));
    printer.setDocName(printHeading().title);
    QPrintDialog dialog(&printer, this);
    // Prints only when the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted)
        printSheet(&printer, *m_models[currentSheet()], printHeading());
}

void TableWindow::exportPdf()
{
    // Spaces become underscores, so a title "パイプ" gives "パイプ_一覧表.pdf".
    const QString suggested = printHeading().title.replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".pdf");
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("PDF に書き出す"), suggested,
                                                      QStringLiteral("PDF (*.pdf)"));
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty())
        writePdf(path);
}

void TableWindow::closeEvent(QCloseEvent *event)
{
    // Emitted before the base handling, so receivers see the window before it is hidden.
    emit closed();
    QWidget::closeEvent(event);
}
