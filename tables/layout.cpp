#include "layout.h"
#include "accessibility.h"
#include "boundcell.h"
#include "cellpainter.h"
#include "statictext.h"
#include "tablenavigator.h"

#include <QFontDatabase>

#include <algorithm>

namespace {

// Resolved once: a family list that Qt would walk for every font costs a fontconfig search per
// missing family, which is most of the window's start-up.
QString japaneseFamily()
{
    static const QString family = [] {
        const char *const candidates[] = {
            "ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic", "IPA Pゴシック", "VL PGothic",
            "Noto Sans CJK JP", "Noto Sans JP", "TakaoPGothic", "IPAGothic", "Droid Sans Japanese",
        };
        // Installed families only: asking for a missing one makes fontconfig resolve aliases.
        const QStringList installed = QFontDatabase::families();
        for (const char *name : candidates) {
            const QString f = QString::fromUtf8(name);
            if (installed.contains(f, Qt::CaseInsensitive))
                return f;
        }
        return QString(); // the platform's default font and its own fallbacks
    }();
    return family;
}

} // namespace

QFont pageFont(qreal pointSize)
{
    QFont font;
    const QString family = japaneseFamily();
    if (!family.isEmpty())
        font.setFamily(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    return font;
}

QFont interfaceFont(const QFont &desktopFont)
{
    const QString family = japaneseFamily();
    if (family.isEmpty()
        || QFontDatabase::writingSystems(desktopFont.family()).contains(QFontDatabase::Japanese))
        return desktopFont;
    QFont font = desktopFont;
    font.setFamily(family);
    return font;
}

namespace {

// The view, the dimension and the symbol, those there are.
QString cellMeaning(const CellDef &def)
{
    QStringList words;
    for (const char *word : {def.view, def.dimension, def.caption})
        if (*word)
            words << QString::fromUtf8(word);
    return words.join(QLatin1Char(' '));
}

} // namespace

BoundCell *addCell(QWidget *parent, TableNavigator *navigator, const CellDef &def)
{
    auto *cell = new BoundCell(QString::fromUtf8(def.caption), parent);
    cell->setObjectName(QString::fromUtf8(def.name));
    accessibility::describeCell(cell, cellMeaning(def));
    cell->setGeometry(twipRect(def.x, def.y, def.w, def.h));
    cell->setFont(pageFont(def.points));
    navigator->bind(cell, QString::fromUtf8(def.column));
    return cell;
}

TableNavigator *addNavigator(QWidget *parent, DatabaseReader *reader, const NavigatorDef &def)
{
    auto *nav = new TableNavigator(QString::fromUtf8(def.table), QString::fromUtf8(def.caption), reader, parent);
    nav->setObjectName(QString::fromLatin1(def.name));
    nav->move(px(def.x), px(def.y));
    return nav;
}

void restack(QList<Layered> layers)
{
    std::stable_sort(layers.begin(), layers.end(), [](const Layered &a, const Layered &b) { return a.z < b.z; });
    for (const Layered &l : std::as_const(layers))
        l.widget->raise();
}

StaticText *addText(QWidget *parent, const TextDef &def)
{
    auto *label = new StaticText(QString::fromUtf8(def.text), def.points, twipRect(def.x, def.y, def.w, def.h), parent);
    label->setObjectName(QString::fromUtf8(def.name));
    // Static texts stand on the fixed grey drawings, whatever the desktop's colours.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, CellPainter::ink);
    label->setPalette(pal);
    return label;
}
