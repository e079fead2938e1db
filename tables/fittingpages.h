// The three fitting pages: reducers, elbows and tees. Each is a fixed arrangement of a drawing,
// static texts, value cells and navigators; all behaviour comes from the navigators.
#pragma once

class DatabaseReader;
class QWidget;

QWidget *createReducerPage(DatabaseReader *reader);
QWidget *createElbowPage(DatabaseReader *reader);
QWidget *createTeePage(DatabaseReader *reader);
