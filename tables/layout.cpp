#include "layout.h"
#include "boundcell.h"
#include "tablenavigator.h"

#include <QLabel>

QFont pageFont(qreal pointSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                      QStringLiteral("VL PGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("Noto Sans JP"), QStringLiteral("TakaoPGothic"),
                      QStringLiteral("IPAGothic"), QStringLiteral("Droid Sans Japanese")});
    font.setPointSizeF(pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

BoundCell *addCell(QWidget *parent, TableNavigator *navigator, const CellDef &def)
{
    auto *cell = new BoundCell(QString::fromUtf8(def.caption), parent);
    cell->setObjectName(QString::fromUtf8(def.name));
    cell->setGeometry(twipRect(def.x, def.y, def.w, def.h));
    cell->setFont(pageFont(def.points));
    navigator->addCell(cell, QString::fromUtf8(def.column));
    return cell;
}

QLabel *addText(QWidget *parent, const TextDef &def)
{
    auto *label = new QLabel(QString::fromUtf8(def.text), parent);
    label->setObjectName(QString::fromUtf8(def.name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(pageFont(def.points));
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->move(px(def.x), px(def.y));
    label->adjustSize();
    return label;
}
