// The whole table of a page at a glance, beside the drawings: every size in a row, every column
// that the page's cells show, the navigator's row selected and followed both ways; copying,
// printing and a PDF of it.
#pragma once

#include "sheetprint.h"
#include "tablesheet.h"

#include <QWidget>

class QTabWidget;
class QTableView;

class TableWindow : public QWidget
{
    Q_OBJECT
public:
    struct Sheet {
        QString name; // the tab's caption where a page has two tables
        TableNavigator *navigator;
        QList<SheetColumn> columns;
    };
    // `title`: the page's caption; `databaseFile`: the file the tables come from, as the system
    // names it.
    TableWindow(const QString &title, const QList<Sheet> &sheets, const QByteArray &databaseFile,
                QWidget *owner);

    int sheetCount() const { return int(m_views.size()); }
    int currentSheet() const;
    void setCurrentSheet(int sheet);
    QTableView *view(int sheet) const { return m_views[sheet]; }
    const TableSheetModel *model(int sheet) const { return m_models[sheet]; }

    // What Ctrl+C copies from the sheet in front: the selected cells with their headings, whole
    // rows with every column; the current cell when nothing is selected.
    QString selectionText() const;
    void copy() const;

    SheetPrintHeading printHeading() const;
    // Writes the sheet in front to `path` as an A4 landscape PDF; the number of pages, 0 when
    // the file cannot be written.
    int writePdf(const QString &path) const;

signals:
    // Closed by the user: the window is hidden, to be shown again as it was.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void print();
    void exportPdf();

    QString m_title;
    QByteArray m_databaseFile;
    QTabWidget *m_tabs;
    QList<QTableView *> m_views;
    QList<TableSheetModel *> m_models;
};
