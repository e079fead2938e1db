#include "systemfaces.h"

#include <QFontDatabase>

// Windows' Japanese Gothics where the design font itself is missing: first its siblings (MS UI
// Gothic draws the same glyphs with narrower kana, MS Gothic is its fixed-pitch form), then the
// later system faces, wider than it. Qt lists a family by its Japanese name on a Japanese
// system and by its English one elsewhere. Where none is installed (wine, with the host's fonts),
// whatever faces Qt finds that cover Japanese.
QStringList systemJapaneseFamilies()
{
    static const QStringList names = [] {
        const QList<QStringList> known = {
            {QStringLiteral("MS UI Gothic")},
            {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic")},
            {QStringLiteral("メイリオ"), QStringLiteral("Meiryo")},
            {QStringLiteral("游ゴシック"), QStringLiteral("Yu Gothic")},
        };
        const QStringList installed = QFontDatabase::families();
        QStringList found;
        for (const QStringList &aliases : known) {
            for (const QString &name : aliases) {
                if (installed.contains(name, Qt::CaseInsensitive)) {
                    found << name;
                    break;
                }
            }
        }
        if (!found.isEmpty())
            return found;
        // Qt lists them alphabetically, and a Chinese or Korean face or a Mincho covers Japanese
        // too: the Japanese Gothics first, the serif faces not at all.
        QStringList gothic, other;
        for (const QString &name : QFontDatabase::families(QFontDatabase::Japanese)) {
            // "@" families are the vertical forms.
            if (name.startsWith(QLatin1Char('@')) || QFontDatabase::isPrivateFamily(name)
                || name.contains(QLatin1String("Serif")) || name.contains(QLatin1String("Mincho"))
                || name.contains(QStringLiteral("明朝")))
                continue;
            if (name.contains(QLatin1String("Gothic")) || name.contains(QStringLiteral("ゴシック"))
                || name.contains(QLatin1String(" JP")))
                gothic << name;
            else
                other << name;
        }
        found = (gothic + other).mid(0, 4);
        return found;
    }();
    return names;
}
