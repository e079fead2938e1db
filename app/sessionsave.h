// Before logging out the session manager asks for the program's data: the position is all.
#pragma once

#include "form1.h"

#include <QGuiApplication>
#include <QSessionManager>

// Stored before the request returns: the session may end the program right after.
inline void storeOnSessionSave(QGuiApplication &app, Form1 &form)
{
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form, &Form1::storePosition, Qt::DirectConnection);
}
