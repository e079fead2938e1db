#include "termination.h"

// Windows ends a GUI program's session through the window system (WM_QUERYENDSESSION, which Qt
// turns into commitDataRequest, and WM_CLOSE from taskkill): nothing arrives as a signal.
TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::readPending() {}
