/*
 * Shows one table of a DatabaseReader through a DimensionTableModel, with four painted arrow
 * buttons and a caption in a fixed 200 by 25 strip. A QDataWidgetMapper puts each bound cell's
 * column into the cell's "text" property, and its index changes are passed on as
 * currentRowChanged. Every move goes through step(), which emits stepped only when the row really
 * changed. Cells may be bound before Open(): Open() maps them without writing them and then moves
 * to the first row, and that move fills them.
 */
#include "tablenavigator.h"
#include "boundcell.h"
#include "databasereader.h"
#include "dimensiontablemodel.h"

#include <QDataWidgetMapper>
#include <QLabel>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

namespace {

// A navigator button: the bevel from the style, the glyph drawn as a vector so that it stays
// sharp at any scale. `bar` puts a stop bar on the far side (first / last row).
class NavButton : public QToolButton
{
public:
    NavButton(bool pointsLeft, bool bar, QWidget *parent)
        : QToolButton(parent), m_left(pointsLeft), m_bar(bar)
    {
        // Never takes keyboard focus; auto-repeat keeps stepping while the button is held down.
        setFocusPolicy(Qt::NoFocus);
        setAutoRepeat(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionToolButton opt;
        initStyleOption(&opt);
        // The text and icon are cleared so that the style draws only the bevel, and the glyph is
        // painted on top of it.
        opt.text.clear();
        opt.icon = QIcon();
        p.drawComplexControl(QStyle::CC_ToolButton, opt);

        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        // A pressed button moves its glyph one pixel down and right.
        const QPointF c = QRectF(rect()).center() + (isDown() ? QPointF(1, 1) : QPointF());
        const qreal h = 4.5, w = 4.5;
        const qreal dir = m_left ? -1 : 1;
        // With a bar, the triangle moves 1.5 back against its direction to make room for the bar
        // at its tip. Pointing left, the tip is at c.x − 3 and the bar spans c.x − 4.5 to c.x − 3.
        const qreal shift = m_bar ? dir * -1.5 : 0;
        QPolygonF tri{QPointF(c.x() + shift + dir * w, c.y()),
                      QPointF(c.x() + shift - dir * w / 1.2, c.y() - h),
                      QPointF(c.x() + shift - dir * w / 1.2, c.y() + h)};
        p.drawPolygon(tri);
        if (m_bar)
            p.drawRect(QRectF(c.x() + shift + dir * w - (m_left ? 1.5 : 0), c.y() - h, 1.5, 2 * h));
    }

private:
    bool m_left, m_bar;
};

// In the 200-wide strip the buttons stand at 0, 18, 164 and 182, leaving the caption 36 to 164.
constexpr int buttonWidth = 18;

} // namespace

TableNavigator::TableNavigator(const QString &tableName, const QString &caption,
                               DatabaseReader *reader, QWidget *parent)
    : QWidget(parent), m_table(tableName), m_reader(reader),
      m_model(new DimensionTableModel(this)), m_mapper(new QDataWidgetMapper(this)),
      m_caption(new QLabel(caption, this))
{
    // The mapper writes nothing back to the model unless submit() is called, and this code never
    // calls it.
    m_mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    m_mapper->setModel(m_model);
    connect(m_mapper, &QDataWidgetMapper::currentIndexChanged, this, &TableNavigator::currentRowChanged);

    resize(200, 25);
    setAutoFillBackground(true);
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_caption->setGeometry(2 * buttonWidth, 0, width() - 4 * buttonWidth, height());

    // A screen reader names each button by its move and the table: "次 パイプ". The caption's blanks
    // only place its words.
    const QString table = QString(caption).remove(QLatin1Char(' ')).remove(QChar(0x3000));
    struct Button {
        const char *name;
        const char *spoken;
        bool left, bar;
        int x;
        void (TableNavigator::*move)();
    };
    const Button buttons[] = {
        {"first", "先頭", true, true, 0, &TableNavigator::MoveFirst},
        {"previous", "前", true, false, buttonWidth, &TableNavigator::MovePrevious},
        {"next", "次", false, false, width() - 2 * buttonWidth, &TableNavigator::MoveNext},
        {"last", "最後", false, true, width() - buttonWidth, &TableNavigator::MoveLast},
    };
    for (const Button &b : buttons) {
        auto *button = new NavButton(b.left, b.bar, this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setAccessibleName(QString::fromUtf8(b.spoken) + QLatin1Char(' ') + table);
        button->setGeometry(b.x, 0, buttonWidth, height());
        // Each button is connected to its move through the member pointer in its entry.
        connect(button, &QToolButton::clicked, this, b.move);
    }
}

QString TableNavigator::caption() const
{
    return m_caption->text();
}

QString TableNavigator::Open()
{
    // Stays closed and returns nothing while there is no reader or the table is not read yet, so
    // the caller can call again later.
    if (!m_reader || !m_reader->isRead(m_table))
        return {};
    m_open = true;
    const ReadError error = m_reader->error(m_table);
    m_model->setTable(m_reader->table(m_table));
    // Mapped now and filled once, by the move to the first row.
    for (auto it = m_columns.cbegin(); it != m_columns.cend(); ++it)
        remap(const_cast<BoundCell *>(it.key()), it.value(), false);
    // On a read error the model is set, but the navigator does not move to the first row.
    if (error != ReadError::None)
        return readErrorMessage(error, m_reader->path(), m_table);
    m_mapper->toFirst();
    return {};
}

template<typename Move>
void TableNavigator::step(Move move)
{
    // Comparing the rows before and after means that a move at an end, such as Next on the last
    // row, emits nothing.
    const int before = currentRow();
    move();
    if (currentRow() != before)
        emit stepped();
}

void TableNavigator::MoveFirst() { step([this] { m_mapper->toFirst(); }); }
void TableNavigator::MovePrevious() { step([this] { m_mapper->toPrevious(); }); }
void TableNavigator::MoveNext() { step([this] { m_mapper->toNext(); }); }
void TableNavigator::MoveLast() { step([this] { m_mapper->toLast(); }); }

int TableNavigator::rowCount() const
{
    return m_model->rowCount();
}

int TableNavigator::currentRow() const
{
    // Returns −1 for an empty model, whatever index the mapper still holds.
    return m_model->rowCount() > 0 ? m_mapper->currentIndex() : -1;
}

void TableNavigator::moveTo(int row)
{
    if (row >= 0 && row < m_model->rowCount())
        step([this, row] { m_mapper->setCurrentIndex(row); });
}

QString TableNavigator::text(int row, const QString &column) const
{
    const int section = m_model->table().columnIndex(column);
    return section < 0 ? QString() : m_model->data(m_model->index(row, section)).toString();
}

bool TableNavigator::hasColumn(const QString &column) const
{
    return m_model->table().columnIndex(column) >= 0;
}

bool TableNavigator::showsValue(const BoundCell *cell) const
{
    const QString column = m_columns.value(cell);
    // False when there is no row, when the cell is unbound or bound to an empty name, or when the
    // file lacks the column.
    return currentRow() >= 0 && !column.isEmpty() && m_model->table().columnIndex(column) >= 0;
}

void TableNavigator::bind(BoundCell *cell, const QString &column)
{
    m_columns.insert(cell, column);
    remap(cell, column);
}

void TableNavigator::BindColumn(BoundCell *cell, const QString &column)
{
    // Only rebinds a cell that is already bound; any other cell is ignored.
    if (m_columns.contains(cell))
        bind(cell, column);
}

void TableNavigator::remap(BoundCell *cell, const QString &column, bool show)
{
    // An empty name, or a column the table lacks, unmaps the cell and puts its caption back.
    const int section = column.isEmpty() ? -1 : m_model->table().columnIndex(column);
    const int row = currentRow();
    if (section < 0) {
        m_mapper->removeMapping(cell);
        cell->showCaption();
        return;
    }
    m_mapper->addMapping(cell, section, "text");
    if (!show)
        return;
    // Writes the current row's value at once, or the caption when there is no row.
    if (row >= 0)
        cell->setText(m_model->data(m_model->index(row, section)).toString());
    else
        cell->showCaption();
}

QByteArray TableNavigator::databasePath() const
{
    // The reader's file is the navigator's: the window starts one reader on one path.
    return m_reader ? m_reader->path() : QByteArray();
}
