#include "settingsstore.h"

#include <QSettings>

namespace {

std::unique_ptr<QSettings> open(const QString &application)
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\") + application,
        QSettings::NativeFormat);
#else
    auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                application, application);
    // The position is the user's alone: a system-wide file (/etc/xdg, XDG_CONFIG_DIRS) or one
    // shared by all programs of the name must not place every user's window.
    settings->setFallbacksEnabled(false);
    return settings;
#endif
}

QString path(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

} // namespace

namespace SettingsStore {

QString GetValue(const QString &application, const QString &section, const QString &key,
                 const QString &defaultValue)
{
    const QVariant value = open(application)->value(path(section, key));
    // A hand-edited file may hold a list or nothing readable; treat that as nothing stored.
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return defaultValue;
    return value.toString();
}

void SaveValue(const QString &application, const QString &section, const QString &key,
               const QString &value)
{
    auto settings = open(application);
    settings->setValue(path(section, key), value);
    settings->sync();
}

void SaveValues(const QString &application, const QString &section,
                const QList<std::pair<QString, QString>> &values)
{
    auto settings = open(application);
    for (const auto &[key, value] : values)
        settings->setValue(path(section, key), value);
    settings->sync();
}

} // namespace SettingsStore
