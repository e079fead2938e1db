// The window program's command line, read from argv's bytes before the GUI starts, so that
// --help and --version need no display and a file name that is not valid text survives.
//
//   pipe-handbook [OPTION]... [FILE]
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct CommandLine {
    enum Action { Run, Help, Version, Wrong };
    Action action = Run;
    QByteArray file;   // the database to read, as given; empty: pipe.mdb in the working directory
    QString problem;   // what was wrong, for Wrong
    QList<QByteArray> qtArguments; // Qt's own options and their values, for QApplication

    static CommandLine parse(const QList<QByteArray> &arguments); // without the program name
    static QString helpText();
    static QString versionText();
    static QString usageText(); // the short form shown after a wrong command line
};
