// Test fixtures: Access files made with the project's own Jet writer, a scratch working folder,
// and a private configuration folder for every test process.
#pragma once

#include "form1.h"
#include "jetwriter.h"

class BoundCell;
class TableNavigator;

#include <QString>
#include <QTemporaryDir>

namespace fixtures {

// The five tables of pipe.mdb with every value distinct, so that a test can tell which column
// a cell shows: numbers are row * 1000 + column index + 0.25, nominal sizes "A1".., "B1"...
QList<jet::Table> pipeTables(int rowsPerTable = 3);
// The name and columns of the five tables, in the order of the navigators Data1..Data5.
QStringList tableNames();

// The value the fixture holds in `table`, row `row` (0-based), column `column`.
QString expected(const QList<jet::Table> &tables, const QString &table, int row, const QString &column);

// Writes `tables` to `path`; fails the calling test on error.
bool write(const QString &path, const QList<jet::Table> &tables, jet::Version version = jet::Version::Jet4);

// Removes a column from one table of a fixture.
void dropColumn(QList<jet::Table> &tables, const QString &table, const QString &column);

// A scratch folder that is the working directory while the object lives.
class WorkDir
{
public:
    WorkDir();
    ~WorkDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// A stand-in for the reader program in `dir`: the real reader until it comes to `table`, then
// `then`, a line of bash (hang, crash, print garbage...); with an empty `table`, `then` at once,
// before the file's status. Each start of it adds a line to the file "starts" in `dir`.
QString misbehavingReader(const QString &dir, const QString &table, const QString &then);
int readerStarts(const QString &dir);

// The window shown in a scratch working folder whose pipe.mdb holds `tables`, its navigators open.
class ShownWindow
{
public:
    explicit ShownWindow(const QList<jet::Table> &tables);

    WorkDir dir;
    const QList<jet::Table> tables;
    const bool written; // the fixture file was made; check it first
    Form1 form;
};

// Waits until `form` (shown) has built every page and opened every navigator.
bool waitReady(const Form1 &form);

// The navigator that `cell` follows.
TableNavigator *navigatorOf(Form1 &form, const BoundCell *cell);

// The settings file of the window's position.
QString settingsFile();
// Writes the stored position, X1 and Y1, as the window would.
void storePosition(const QString &x, const QString &y);
// The stored text of "X1" or "Y1".
QString storedPosition(const char *key);

// Whether the process has its own handler for `signal` yet: before that, the signal would kill
// it; after it, the program's window is about to be shown.
bool catches(qint64 pid, int signal);

} // namespace fixtures
