// The three fitting pages: reducers, elbows and tees. Each is a fixed arrangement of a drawing,
// static texts, value cells and navigators; all behaviour comes from the navigators.
#pragma once

#include "layout.h"

class DatabaseReader;
class QWidget;
struct PageDef;

// Each fills `page`, an empty widget of the tab control, with the drawing `def` names.
PageParts createReducerPage(QWidget *page, const PageDef &def, DatabaseReader *reader);
PageParts createElbowPage(QWidget *page, const PageDef &def, DatabaseReader *reader);
PageParts createTeePage(QWidget *page, const PageDef &def, DatabaseReader *reader);
