// The current user's persistent store of texts, addressed by application, section and key.
// On Linux it is an INI file per application under the user's configuration folder
// (~/.config/<application>/<application>.ini), never a system-wide one; on Windows the
// registry key that VB-style programs use, so that stored values carry over.
#pragma once

#include <QString>

namespace SettingsStore {

QString GetValue(const QString &application, const QString &section, const QString &key,
                 const QString &defaultValue);
void SaveValue(const QString &application, const QString &section, const QString &key,
               const QString &value);

} // namespace SettingsStore
