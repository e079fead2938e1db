// The three fitting pages: reducers, elbows and tees. Each is a fixed arrangement of a drawing,
// static texts, value cells and navigators; all behaviour comes from the navigators.
#pragma once

#include "layout.h"

class DatabaseReader;
class QWidget;

// Each fills `page`, an empty widget of the tab control.
PageParts createReducerPage(QWidget *page, DatabaseReader *reader);
PageParts createElbowPage(QWidget *page, DatabaseReader *reader);
PageParts createTeePage(QWidget *page, DatabaseReader *reader);
