// The Japanese faces the system itself offers, for static texts where none of the faces that
// TextFace knows by name is installed.
#pragma once

#include <QStringList>

// In the system's order of preference, a few at most; empty where no face covers Japanese.
QStringList systemJapaneseFamilies();
