// A whole table on paper: every page headed by the page's title, the standards, the database
// file and the date; the column headings repeated on every page; columns that do not fit across
// one sheet go on to further sheets, each again with Ａ and Ｂ.
#pragma once

#include <QDate>
#include <QStringList>

class QPagedPaintDevice;
class TableSheetModel;

struct SheetPrintHeading {
    QString title;         // "パイプ", "チー・異径チー 同径チー"
    QStringList standards; // as the About box lists them
    QString file;          // the database file's name
    QDate date;
};

// Paints onto `device` as it is set up (the window asks for A4 landscape). Returns the number
// of pages.
int printSheet(QPagedPaintDevice *device, const TableSheetModel &model, const SheetPrintHeading &heading);
