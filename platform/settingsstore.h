// The current user's persistent store of texts, addressed by application, section and key.
// On Linux it is an INI file per application under the user's configuration folder
// (~/.config/<application>/<application>.ini), never a system-wide one; on Windows the
// registry key that VB-style programs use, so that stored values carry over.
#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace SettingsStore {

QString GetValue(const QString &application, const QString &section, const QString &key,
                 const QString &defaultValue);
void SaveValue(const QString &application, const QString &section, const QString &key,
               const QString &value);
// Several keys of one section, parsed and written once: a large or hand-grown file costs one
// pass, and the keys never end up half written.
void SaveValues(const QString &application, const QString &section,
                const QList<std::pair<QString, QString>> &values);

} // namespace SettingsStore
