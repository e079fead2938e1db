/*
 * Builds what the tests run on: before any settings are read, each test process gets its own HOME
 * and configuration folder and uses this build's reader. The five tables are generated with
 * distinct values and written through the Jet writer, and `expected` reads a cell's text back in
 * the form the tests compare against. Other helpers script a failing reader, wait for the window,
 * and read stored positions and a process's caught signals. ShownWindow's members are built in
 * declaration order: the scratch folder becomes current, the file is written into it, and only
 * then is the form built and shown.
 */
#include "fixtures.h"
#include "tablenavigator.h"
#include "databasereader.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>

namespace {

// Before anything reads settings: a private HOME and configuration folder per test process,
// and the reader program from this build.
const bool isolated = [] {
    // Static so the folder lasts as long as the process; a local one would be removed as soon as
    // the lambda returned.
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    DatabaseReader::setReaderProgram(QStringLiteral(PIPE_BIN_DIR "/pipe-mdb-reader"));
    return true;
}();

struct TableSpec {
    const char *name;
    QStringList numberColumns;
};

QStringList pipeNumberColumns()
{
    QStringList cols{QStringLiteral("Ｄ"), QStringLiteral("SGP_Da"), QStringLiteral("SGP_t"), QStringLiteral("SGP_w")};
    // Each schedule gives three columns named prefix, two-digit schedule and suffix, e.g.
    // "SUS304TPS05_Da"; 20 schedules give 60 columns after the four SGP ones.
    const struct { const char *prefix; QList<int> schedules; } kinds[] = {
        {"SUS304TPS", {5, 10, 20, 40, 80, 120, 160}},
        {"STPG38S", {10, 20, 30, 40, 60, 80}},
        {"STS38S", {40, 60, 80, 100, 120, 140, 160}},
    };
    for (const auto &k : kinds)
        for (int s : k.schedules)
            for (const char *end : {"_Da", "_t", "_w"})
                cols << QString::fromLatin1(k.prefix) + QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0')) + QLatin1String(end);
    return cols;
}

QList<TableSpec> specs()
{
    return {
        {"パイプ", pipeNumberColumns()},
        {"レジューサ", {QStringLiteral("Ｄ１"), QStringLiteral("Ｄ２"), QStringLiteral("Ｈ")}},
        {"エルボ", {QStringLiteral("Ｄ"), QStringLiteral("Ｈ"), QStringLiteral("ＦＬ"), QStringLiteral("ＦＳ"),
                    QStringLiteral("Ｋ"), QStringLiteral("Ｐ"), QStringLiteral("Ｕ")}},
        {"同径チー", {QStringLiteral("Ｃ"), QStringLiteral("Ｄ"), QStringLiteral("Ｍ")}},
        {"異径チー", {QStringLiteral("Ｃ"), QStringLiteral("Ｄ１"), QStringLiteral("Ｄ２"), QStringLiteral("Ｍ")}},
    };
}

} // namespace

namespace fixtures {

QStringList tableNames()
{
    QStringList names;
    for (const TableSpec &s : specs())
        names << QString::fromUtf8(s.name);
    return names;
}

QList<jet::Table> pipeTables(int rows)
{
    // Uses the flag so it is not reported as unused.
    Q_UNUSED(isolated);
    QList<jet::Table> tables;
    int t = 0;
    for (const TableSpec &s : specs()) {
        jet::Table table;
        table.name = QString::fromUtf8(s.name);
        table.columns << jet::Column{QStringLiteral("Ａ"), jet::ColumnType::Text, 50}
                      << jet::Column{QStringLiteral("Ｂ"), jet::ColumnType::Text, 50};
        for (const QString &c : s.numberColumns)
            table.columns << jet::Column{c, jet::ColumnType::Double, 0};
        for (int r = 0; r < rows; ++r) {
            // The text columns read "A<table>-<row>", e.g. "A1-1" for the first row of the second
            // table.
            QList<QVariant> row{QStringLiteral("A%1-%2").arg(t).arg(r + 1), QStringLiteral("B%1-%2").arg(t).arg(r + 1)};
            for (int c = 0; c < s.numberColumns.size(); ++c)
                row << QVariant(double(t * 100000 + (r + 1) * 1000 + c) + 0.25);
            table.rows << row;
        }
        tables << table;
        ++t;
    }
    return tables;
}

QString expected(const QList<jet::Table> &tables, const QString &table, int row, const QString &column)
{
    for (const jet::Table &t : tables) {
        if (t.name != table)
            continue;
        for (int c = 0; c < t.columns.size(); ++c) {
            if (t.columns[c].name != column)
                continue;
            // The row must exist; an unknown table or column falls through to an empty string.
            const QVariant v = t.rows.at(row).at(c);
            if (v.isNull())
                return QString();
            // Seventeen significant digits give the double's exact text, e.g. "101002.25".
            return v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString();
        }
    }
    return QString();
}

bool write(const QString &path, const QList<jet::Table> &tables, jet::Version version)
{
    jet::WriteOptions options;
    options.version = version;
    QString error;
    const bool ok = jet::writeDatabase(path, tables, options, &error);
    if (!ok)
        qWarning("fixture not written: %s", qPrintable(error));
    return ok;
}

void dropColumn(QList<jet::Table> &tables, const QString &table, const QString &column)
{
    for (jet::Table &t : tables) {
        if (t.name != table)
            continue;
        for (int c = 0; c < t.columns.size(); ++c) {
            if (t.columns[c].name == column) {
                // The same position is removed from every row so values stay under their columns;
                // only the first matching column is removed.
                t.columns.removeAt(c);
                for (QList<QVariant> &row : t.rows)
                    row.removeAt(c);
                return;
            }
        }
    }
}

WorkDir::WorkDir() : m_previous(QDir::currentPath())
{
    // The previous folder is saved in the initializer list before this switch, and the destructor
    // switches back before m_dir is destroyed, so the folder is no longer current when it is
    // removed.
    QDir::setCurrent(m_dir.path());
}

WorkDir::~WorkDir()
{
    QDir::setCurrent(m_previous);
}

QString misbehavingReader(const QString &dir, const QString &table, const QString &then)
{
    // %1 is the folder, %2 the real reader, %3 the table, %4 the bash line. The reader is run on
    // the tables listed before the named one and then `then` runs; if the table is never named,
    // exec hands every argument to the real reader.
    const QString script = QStringLiteral(R"(#!/bin/bash
echo >> '%1/starts'
if [ -z '%3' ]; then %4
fi
path=$1; shift
before=()
for t in "$@"; do
  if [ "$t" = '%3' ]; then
    '%2' "$path" "${before[@]}"
    %4
  fi
  before+=("$t")
done
exec '%2' "$path" "$@"
)").arg(dir, QStringLiteral(PIPE_BIN_DIR "/pipe-mdb-reader"), table, then);
    const QString path = dir + QStringLiteral("/reader.sh");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(script.toUtf8()) != script.toUtf8().size())
        qWarning("reader script not written");
    f.close();
    // Owner read and execute only, which is enough to run the script.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return path;
}

int readerStarts(const QString &dir)
{
    QFile f(dir + QStringLiteral("/starts"));
    // One line per start; a missing file means no start, 0.
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
}

ShownWindow::ShownWindow(const QList<jet::Table> &t)
    : tables(t), written(write(dir.file(QStringLiteral("pipe.mdb")), tables))
{
    form.show();
    if (!waitReady(form))
        qWarning("the window did not open its navigators");
}

QString settingsFile()
{
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Pipe/Pipe.ini");
}

bool waitReady(const Form1 &form)
{
    return QTest::qWaitFor([&form] { return form.isReady(); }, 60000);
}

TableNavigator *navigatorOf(Form1 &form, const BoundCell *cell)
{
    // Navigators are numbered from 1; the walk stops at the first number with none.
    for (int n = 1; TableNavigator *navigator = form.navigator(n); ++n)
        if (navigator->binds(cell))
            return navigator;
    return nullptr;
}

void storePosition(const QString &x, const QString &y)
{
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pipe"), QStringLiteral("Pipe"));
    s.setValue(QStringLiteral("Form1_StrtUp/X1"), x);
    s.setValue(QStringLiteral("Form1_StrtUp/Y1"), y);
}

QString storedPosition(const char *key)
{
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pipe"), QStringLiteral("Pipe"));
    return s.value(QStringLiteral("Form1_StrtUp/") + QLatin1String(key)).toString();
}

bool catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

} // namespace fixtures
