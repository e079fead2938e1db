// The three fitting pages: reducers, elbows and tees. Each is a fixed arrangement of a drawing,
// static texts, value cells and navigators; all behaviour comes from the navigators.
#pragma once

#include "layout.h"

class DatabaseReader;

PageParts createReducerPage(DatabaseReader *reader);
PageParts createElbowPage(DatabaseReader *reader);
PageParts createTeePage(DatabaseReader *reader);
