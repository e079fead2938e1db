// The window program's command line, read from argv's bytes before the GUI starts, so that
// --help and --version need no display and a file name that is not valid text survives.
//
//   pipe-handbook [OPTION]... [FILE]
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

struct CommandLine {
    enum Action { Run, Help, Version, Wrong };
    Action action = Run;
    QByteArray file;   // the database to read, as given; empty: pipe.mdb in the working directory
    QString problem;   // what was wrong, for Wrong
    QList<QByteArray> qtArguments; // Qt's own options and their values, for QApplication

    static CommandLine parse(const QList<QByteArray> &arguments); // without the program name
    // The platform to start Qt on, from the environment and `x11Answers`, which is asked only
    // when it matters; empty: Qt's own choice, or the user's.
    QByteArray platform(const std::function<bool()> &x11Answers) const;
    static QString helpText();
    static QString versionText();
    static QString usageText(); // the short form shown after a wrong command line
};
