/*
 * A QTableView over a DataSet. GridModel mirrors the data set's rows and maps each grid column,
 * kept in m_columns, to a field by name. TGridDelegate paints row numbers, the ellipsis button and
 * one-line text, and TwoLevelHeader draws "heading|caption" titles. GridFooter paints a sum or
 * text strip under the viewport, with the grid's own horizontal scroll bar below it;
 * updateGeometries places both. m_columns and m_sortMarkers keep the same length. applyHeader
 * copies their widths, hidden flags and sort marker into the header inside a column update, so
 * those changes emit no ColWidthsChanged or ColumnMoved. The free functions format values for
 * cells, footers and the find dialog.
 */
#include "DbGrid.h"

#include "DataSet.h"
#include "Dialogs.h"
#include "Dm.h"
#include "GridFind.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

// Header role of a column's heading in a two-level title ("heading|caption");
// the Excel export reads it under the same number.
constexpr int TitleHeadingRole = 0x0100 + 104;

namespace {
// The grey behind the row-number column, used by the model's BackgroundRole and by the delegate's
// own painting of that column.
const QColor RowNumberColor(0xF3, 0xF3, 0xF3);
// Height of the footer strip while the sum list is active; SizeShowing counts it too.
constexpr int FooterHeight = 22;
// Width of the ellipsis button drawn at the right edge of the current cell.
constexpr int EditButtonWidth = 16;
} // namespace

// Counts the 0 and # right after the first dot: "#,##0.00" gives 2, "0.0#%" gives 2, "0" gives 0,
// and an empty format gives -1 (no fixed decimals).
int FormatDecimals(const QString& displayFormat)
{
    const QString f = displayFormat.trimmed();
    if (f.isEmpty())
        return -1;
    const int dot = f.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    int n = 0;
    for (int i = dot + 1;
         i < f.size() && (f.at(i) == QLatin1Char('0') || f.at(i) == QLatin1Char('#')); ++i)
        ++n;
    return n;
}

// Text of a value with no exponent and no trailing zeros. Doubles keep fifteen significant digits;
// dates and times become the text StoredValue gives for the SQLite back end.
QString ValueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Zero, infinities and NaN skip the digit count, whose log10 has no finite answer for
        // them.
        if (!std::isfinite(d) || d == 0)
            return QString::number(d == 0 ? 0.0 : d);
        // Decimals that leave fifteen significant digits (none past them
        // for a number that large, at most 100 for one that small).
        const int whole = int(std::floor(std::log10(std::fabs(d)))) + 1;
        // For 1234.5 whole is 4, so 11 decimals give "1234.50000000000", trimmed to "1234.5". For
        // 0.1 whole is 0 and 15 decimals trim to "0.1". For 1e20 whole is 21, so no decimals are
        // kept.
        QString s = QString::number(d, 'f', std::clamp(15 - whole, 0, 100));
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        // A tiny negative such as -1e-200 rounds to all zeros and trims to "-0", shown as "0".
        return s == QLatin1String("-0") ? QStringLiteral("0") : s;
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return StoredValue(Backend::SQLite, value).toString();
    default:
        return value.toString();
    }
}

// Cuts the text at its first line break of any kind and marks the cut with "…": "a\rb" gives "a…".
// Text with no break comes back unchanged.
QString CellLine(const QString& text)
{
    const auto lineBreak = std::find_if(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) ||
               c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
    return lineBreak == text.cend() ? text : text.left(lineBreak - text.cbegin()) + QChar(0x2026);
}

// Cell and footer text. A format with fixed decimals wins for any value that converts to a number,
// including numeric strings: with "0.00", 2.5 goes to FormatDian with 2 decimals.
QString FormatValue(const QVariant& value, const QString& displayFormat)
{
    if (value.isNull())
        return {};
    const int n = FormatDecimals(displayFormat);
    if (n >= 0) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (ok)
            return FormatDian(d, n);
    }
    if (value.typeId() == QMetaType::Double) {
        // Shortest text that gives the number back, without exponent for
        // ordinary amounts.
        const double d = value.toDouble();
        // Ten decimals, then the regex strips trailing zeros and a bare dot: 2.5 gives "2.5" and
        // 100.0 gives "100". Magnitudes of 1e15 and above go to ValueText instead.
        if (std::fabs(d) < 1e15)
            return QString::number(d, 'f', 10)
                .remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    }
    // Dates and times as the program writes them, alike from both back ends
    // (the server's driver gives them typed, the embedded one as text).
    return ValueText(value);
}

// ---------------------------------------------------------------------------
// The view model: one column per grid column, rows of the data set.
class GridModel : public QAbstractTableModel
{
public:
    // The grid is the model's parent; columns are read from it on every call, so a change of
    // columns needs columnsReset or columnChanged.
    explicit GridModel(DbGrid* grid) : QAbstractTableModel(grid), m_grid(grid) {}

    // Switches the data set inside one model reset and forwards its signals one to one, since grid
    // rows are the data set's rows. A null ds leaves an empty model.
    void attach(DataSet* ds)
    {
        beginResetModel();
        if (m_ds)
            disconnect(m_ds, nullptr, this, nullptr);
        m_ds = ds;
        if (ds) {
            // The data set's own resets are passed through as ours, so views see one reset.
            connect(ds, &QAbstractItemModel::modelAboutToBeReset, this,
                    [this] { beginResetModel(); });
            connect(ds, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
            // A new order (a title sort) keeps the view's current record:
            // each of our persistent indexes rides on one of the data set's,
            // which the data set moves with its row.
            connect(ds, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
                emit layoutAboutToBeChanged();
                // Each of our persistent indexes gets a partner persistent index on the data set's
                // same row at column 0, kept in the parallel list m_layoutRows.
                m_layoutFrom = persistentIndexList();
                m_layoutRows.clear();
                for (const QModelIndex& i : std::as_const(m_layoutFrom))
                    m_layoutRows << QPersistentModelIndex(m_ds->index(i.row(), 0));
            });
            connect(ds, &QAbstractItemModel::layoutChanged, this, [this] {
                QModelIndexList to;
                // After the re-order, each index goes to its partner's new row and keeps its
                // column; a partner made invalid, its row gone, gives an invalid index.
                for (qsizetype k = 0; k < m_layoutFrom.size(); ++k)
                    to << (m_layoutRows[k].isValid()
                               ? index(m_layoutRows[k].row(), m_layoutFrom[k].column())
                               : QModelIndex());
                changePersistentIndexList(m_layoutFrom, to);
                m_layoutFrom.clear();
                m_layoutRows.clear();
                emit layoutChanged();
            });
            // Rows inserted and removed are forwarded with the same range; the parent is dropped,
            // as the table is flat.
            connect(ds, &QAbstractItemModel::rowsAboutToBeInserted, this,
                    [this](const QModelIndex&, int a, int b) { beginInsertRows({}, a, b); });
            connect(ds, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
            connect(ds, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                    [this](const QModelIndex&, int a, int b) { beginRemoveRows({}, a, b); });
            connect(ds, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
            connect(ds, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& a, const QModelIndex& b) {
                        // A field may sit in any grid column or none, so a change in data-set rows
                        // a to b repaints those whole grid rows; with no columns nothing is
                        // emitted.
                        if (columnCount() > 0)
                            emit dataChanged(index(a.row(), 0), index(b.row(), columnCount() - 1));
                    });
        }
        endResetModel();
    }
    // The column set lives in the grid, so a change of it is told to views as a reset.
    void columnsReset()
    {
        beginResetModel();
        endResetModel();
    }
    void headerChanged(int col) { emit headerDataChanged(Qt::Horizontal, col, col); }
    // Repaints one column's title and all of its cells, as when SetColumn changes its format or
    // colours.
    void columnChanged(int col)
    {
        emit headerDataChanged(Qt::Horizontal, col, col);
        if (rowCount() > 0)
            emit dataChanged(index(0, col), index(rowCount() - 1, col));
    }

    int rowCount(const QModelIndex& p = {}) const override
    {
        // A flat table: no children under any index, and no rows without a data set.
        return p.isValid() || !m_ds ? 0 : m_ds->rowCount();
    }
    int columnCount(const QModelIndex& p = {}) const override
    {
        return p.isValid() ? 0 : m_grid->ColumnCount();
    }
    // The data set's index of the column's field, or -1 for a column out of range, a column
    // without a field name, or no data set.
    int fieldOf(int col) const
    {
        if (!m_ds || col < 0 || col >= m_grid->ColumnCount())
            return -1;
        const GridColumn& c = m_grid->Column(col);
        return c.FieldName.isEmpty() ? -1 : m_ds->FieldIndex(c.FieldName);
    }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid() || !m_ds)
            return {};
        const GridColumn& c = m_grid->Column(i.column());
        switch (role) {
        case Qt::DisplayRole:
            // Row numbers count from 1: row 0 shows "1".
            if (c.RowNumber)
                return QString::number(i.row() + 1);
            // Tick-box columns show no text, only their check state.
            if (c.Checkboxes)
                return {};
            return FormatValue(m_ds->Value(i.row(), fieldOf(i.column())), c.DisplayFormat);
        case Qt::EditRole:
            return c.RowNumber ? QVariant(i.row() + 1) : m_ds->Value(i.row(), fieldOf(i.column()));
        case Qt::CheckStateRole:
            if (c.Checkboxes) {
                const QVariant v = m_ds->Value(i.row(), fieldOf(i.column()));
                // Text "1" or "true" in any case counts as ticked; other text, "0" and "false"
                // among it, does not. Other types follow QVariant::toBool.
                const bool on =
                    v.typeId() == QMetaType::QString
                        ? (v.toString() == QLatin1String("1") ||
                           v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                        : v.toBool();
                return on ? Qt::Checked : Qt::Unchecked;
            }
            return {};
        case Qt::BackgroundRole: {
            if (c.RowNumber)
                return RowNumberColor;
            // A colour from the row rule beats the column's colour, and white is the default.
            const RowColors rc = m_grid->RowColorsOf(i.row());
            if (rc.background.isValid())
                return rc.background;
            return c.Color.isValid() ? c.Color : QColor(Qt::white);
        }
        case Qt::ForegroundRole: {
            // The row-number column ignores both the row rule's text colour and the grid's red
            // text.
            const RowColors rc = c.RowNumber ? RowColors{} : m_grid->RowColorsOf(i.row());
            if (rc.text.isValid())
                return rc.text;
            return !c.RowNumber && m_grid->TextColor().isValid() ? QVariant(m_grid->TextColor())
                                                                 : QVariant();
        }
        case Qt::TextAlignmentRole:
            // Row numbers sit top-left, like the delegate draws them.
            if (c.RowNumber)
                return int(Qt::AlignLeft | Qt::AlignTop);
            return int(c.Alignment);
        default:
            return {};
        }
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override
    {
        // Writes only where flags allow it, so read-only, row-number and field-less cells refuse
        // every edit.
        if (!i.isValid() || !m_ds || !(flags(i) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
            return false;
        const int f = fieldOf(i.column());
        if (f < 0)
            return false;
        if (role == Qt::CheckStateRole)
            return m_ds->SetValue(i.row(), f, v.toInt() == Qt::Checked ? 1 : 0);
        if (role == Qt::EditRole)
            return m_ds->SetValue(i.row(), f, v);
        return false;
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        if (!i.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const GridColumn& c = m_grid->Column(i.column());
        // Tick-box columns become user-checkable instead of editable, so a click toggles them and
        // no editor opens.
        if (!c.ReadOnly && !c.RowNumber && !m_grid->GridReadOnly() && fieldOf(i.column()) >= 0)
            fl |= c.Checkboxes ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
        return fl;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || section < 0 || section >= m_grid->ColumnCount())
            return QAbstractTableModel::headerData(section, o, role);
        const GridColumn& c = m_grid->Column(section);
        switch (role) {
        case Qt::DisplayRole:
            // "heading|caption": the caption; the heading is its own role.
            return c.Title.section(QLatin1Char('|'), -1);
        // "Amount|Debit" has heading "Amount" and caption "Debit"; a title without "|" has no
        // heading and is its own caption.
        case TitleHeadingRole:
            return c.Title.contains(QLatin1Char('|'))
                       ? QVariant(c.Title.section(QLatin1Char('|'), 0, 0))
                       : QVariant();
        case Qt::TextAlignmentRole:
            return int(c.TitleAlignment | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            return c.TitleColor.isValid() ? QVariant(c.TitleColor) : QVariant();
        case Qt::ForegroundRole:
            return m_grid->TextColor().isValid() ? QVariant(m_grid->TextColor()) : QVariant();
        case FieldNameRole:
            // The row-number column gives an empty string, and a column without a field gives a
            // null value.
            return c.RowNumber ? QString() : (c.FieldName.isEmpty() ? QVariant() : c.FieldName);
        default:
            return {};
        }
    }

private:
    DbGrid* m_grid;
    // Guarded pointer: it turns null if the data set is destroyed, and every method checks it
    // first.
    QPointer<DataSet> m_ds;
    // Parallel lists, filled only between the data set's layoutAboutToBeChanged and layoutChanged.
    QModelIndexList m_layoutFrom;
    QList<QPersistentModelIndex> m_layoutRows;
};

// ---------------------------------------------------------------------------
// Cell painting: row numbers at their place, the ellipsis button of the
// current cell, tick boxes, a text on its one line.
class TGridDelegate : public QStyledItemDelegate
{
public:
    explicit TGridDelegate(DbGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const GridColumn& c = m_grid->Column(index.column());
        // The row-number column is drawn by hand: grey fill and the number inset 3 px from the
        // top-left, with no style frame or selection.
        if (c.RowNumber) {
            p->save();
            p->fillRect(option.rect, RowNumberColor);
            p->setPen(option.palette.color(QPalette::Text));
            p->drawText(option.rect.adjusted(3, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                        index.data(Qt::DisplayRole).toString());
            p->restore();
            return;
        }
        QStyledItemDelegate::paint(p, option, index);
        // The ellipsis button shows only on the current cell of an EditButton column, drawn over
        // that cell's right EditButtonWidth pixels.
        if (c.EditButton && index == m_grid->currentIndex()) {
            const QRect r = m_grid->EditButtonRect(index);
            QStyleOptionButton b;
            b.rect = r;
            b.text = QStringLiteral("…");
            b.state = QStyle::State_Enabled | QStyle::State_Raised;
            m_grid->style()->drawControl(QStyle::CE_PushButton, &b, p, m_grid);
        }
    }
    // A cell keeps to its row's one line, as it prints (CellLine). The
    // style alone shows the first line and "…" only for "\n" and U+2028;
    // a lone "\r" or U+2029 it draws as nothing, the lines run together.
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        return CellLine(QStyledItemDelegate::displayText(value, locale));
    }
    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        const GridColumn& c = m_grid->Column(index.column());
        // A press on the button area makes the cell current and emits EditButtonClick with its
        // column; the press is consumed, so it neither starts an edit nor ticks a box.
        if (c.EditButton && e->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (m_grid->EditButtonRect(index).contains(me->position().toPoint())) {
                m_grid->setCurrentIndex(index);
                emit m_grid->EditButtonClick(index.column());
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(e, model, option, index);
    }
    // Enter in a cell editor of a grid where Enter moves on: the text goes
    // into the cell, the editor closes, and the grid gets the key as if no
    // editor had been open, so that Enter does one thing in both cases.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && m_grid->EnterMovesOn()) {
            auto* k = static_cast<QKeyEvent*>(e);
            auto* editor = qobject_cast<QWidget*>(o);
            if (editor && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
                !(k->modifiers() & ~Qt::KeypadModifier)) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                // The copy goes to the grid after the editor has closed, so keyPressEvent no
                // longer sees an editing state and takes its move-on branch.
                QKeyEvent again(QEvent::KeyPress, k->key(), k->modifiers(), k->text());
                QCoreApplication::sendEvent(m_grid, &again);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(o, e);
    }

private:
    DbGrid* m_grid;
};

// ---------------------------------------------------------------------------
GridFooter::GridFooter(DbGrid* grid) : QWidget(grid), m_grid(grid)
{
    // paintEvent fills the whole strip itself.
    setAutoFillBackground(false);
}

// A column's cell in footer coordinates, lined up with its header section. sectionViewportPosition
// follows horizontal scrolling, so footer cells move with the columns. A hidden or out-of-range
// column gives a null rect.
QRect GridFooter::CellRect(int col) const
{
    const QHeaderView* h = m_grid->horizontalHeader();
    if (col < 0 || col >= m_grid->ColumnCount() || h->isSectionHidden(col))
        return {};
    const int vx = m_grid->viewport()->geometry().left() - geometry().left();
    return QRect(vx + h->sectionViewportPosition(col), 0, h->sectionSize(col), height());
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    const QRect vp(m_grid->viewport()->geometry().left() - geometry().left(), 0,
                   m_grid->viewport()->width(), height());
    // Cells scrolled past the viewport's edges are clipped away.
    p.setClipRect(vp);
    p.setPen(palette().color(QPalette::Mid));
    for (int col = 0; col < m_grid->ColumnCount(); ++col) {
        const QRect r = CellRect(col);
        if (r.isNull())
            continue;
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        const QString text = m_grid->FooterValue(col);
        if (text.isEmpty())
            continue;
    }
    // The texts go on top of every cell border, so one that runs on over
    // the next cells is not crossed by their lines.
    p.setPen(m_grid->TextColor().isValid() ? m_grid->TextColor()
                                           : palette().color(QPalette::ButtonText));
    // The second pass draws texts from the values RecalcFooter stored; it computes no sums itself.
    for (int col = 0; col < m_grid->ColumnCount(); ++col) {
        const QString text = m_grid->FooterValue(col);
        if (text.isEmpty() || CellRect(col).isNull())
            continue;
        QFont f;
        const QRect r = TextRect(col, &f);
        const GridColumn& c = m_grid->Column(col);
        // Sums are right-aligned like numbers; static text is left-aligned.
        const Qt::Alignment al = c.FooterType == TFooterValueType::Sum
                                     ? Qt::AlignRight | Qt::AlignVCenter
                                     : Qt::AlignLeft | Qt::AlignVCenter;
        p.setFont(f);
        p.drawText(r, int(al), text);
    }
}

// The text rect of a footer cell, inset 3 px each side, and through font the font to draw with.
// Only static text that does not fit widens to the right, across following visible columns whose
// footer is empty, until it fits or another footer value blocks it. If it still does not fit, the
// font shrinks pixel by pixel down to 8.
QRect GridFooter::TextRect(int col, QFont* font) const
{
    QFont f = this->font();
    QRect r = CellRect(col).adjusted(3, 0, -3, 0);
    const QString text = m_grid->FooterValue(col);
    if (font)
        *font = f;
    if (r.isNull() || m_grid->Column(col).FooterType != TFooterValueType::StaticText ||
        QFontMetrics(f).horizontalAdvance(text) <= r.width())
        return r;
    const QHeaderView* h = m_grid->horizontalHeader();
    for (int pos = h->visualIndex(col) + 1; pos < h->count(); ++pos) {
        const int next = h->logicalIndex(pos);
        if (h->isSectionHidden(next))
            continue;
        if (!m_grid->FooterValue(next).isEmpty())
            break;
        // With a 74-px inner cell and an empty 60-px neighbour, the right edge moves to that
        // neighbour's right minus 3, a width of 134, and a 120-px text stops the walk.
        r.setRight(CellRect(next).right() - 3);
        if (QFontMetrics(f).horizontalAdvance(text) <= r.width())
            break;
    }
    int px = QFontInfo(f).pixelSize();
    while (QFontMetrics(f).horizontalAdvance(text) > r.width() && px > 8)
        f.setPixelSize(--px);
    if (font)
        *font = f;
    return r;
}

// ---------------------------------------------------------------------------
// Column titles on two levels: a title "heading|caption" shows its caption
// under a heading drawn once across the neighbouring columns that share it.
class TwoLevelHeader : public QHeaderView
{
public:
    // A horizontal header whose heading texts come from the model's TitleHeadingRole.
    explicit TwoLevelHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    QString headingOf(int logical) const
    {
        return model() ? model()->headerData(logical, Qt::Horizontal, TitleHeadingRole).toString()
                       : QString();
    }
    // A header is two-level when any visible column has a heading; then the plain titles span the
    // full height too.
    bool twoLevel() const
    {
        for (int i = 0; i < count(); ++i)
            if (!isSectionHidden(i) && !headingOf(i).isEmpty())
                return true;
        return false;
    }
    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        if (twoLevel())
            s.setHeight(qMax(s.height(), 2 * (fontMetrics().height() + 6)));
        return s;
    }
    void paintSection(QPainter* p, const QRect& rect, int logical) const override
    {
        const QString heading = headingOf(logical);
        if (heading.isEmpty() || !twoLevel()) {
            QHeaderView::paintSection(p, rect, logical);
            return;
        }
        const int half = rect.height() / 2;
        // The caption takes the lower half of the section.
        QHeaderView::paintSection(p, rect.adjusted(0, half, 0, 0), logical);
        // The heading spans the visible neighbours that share it.
        int first = visualIndex(logical), last = first;
        // The run stops at a hidden column or at a different heading, so equal headings split by
        // either are drawn twice.
        auto same = [&](int visual) {
            const int l = logicalIndex(visual);
            return l >= 0 && !isSectionHidden(l) && headingOf(l) == heading;
        };
        while (first > 0 && same(first - 1))
            --first;
        while (last + 1 < count() && same(last + 1))
            ++last;
        const int left = sectionViewportPosition(logicalIndex(first));
        const int right =
            sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        // The heading is laid out over the whole run but clipped to this section's upper half.
        // Each section paints its own slice, and the slices form one centred heading:
        // "Amount|Debit" beside "Amount|Credit" shows one "Amount" over both.
        opt.rect = QRect(left, rect.top(), right - left, half);
        opt.text = heading;
        opt.textAlignment = Qt::AlignCenter;
        opt.section = logical;
        p->save();
        p->setClipRect(rect.adjusted(0, 0, 0, half - rect.height()));
        style()->drawControl(QStyle::CE_Header, &opt, p, this);
        p->restore();
    }
};

DbGrid::DbGrid(QWidget* parent) : QTableView(parent)
{
    // The header is installed before the model, so setModel hands the model to the two-level
    // header as well.
    m_model = new GridModel(this);
    setHorizontalHeader(new TwoLevelHeader(this));
    setModel(m_model);
    setItemDelegate(new TGridDelegate(this));
    // Any change of rows drops an open editor (see CancelEdit).
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, &DbGrid::CancelEdit);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &DbGrid::CancelEdit);
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &DbGrid::CancelEdit);
    verticalHeader()->hide();
    // Rows have a fixed height: a text line plus 6 px.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Columns can be dragged, which emits ColumnMoved; widths can shrink to 4 px.
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setMinimumSectionSize(4);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing in a cell starts editing it, as do a double click and the edit key.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);

    // Our own horizontal scroll bar sits below the footer; the view's own one
    // stays hidden and drives it.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer = new GridFooter(this);
    m_footer->hide();
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->hide();
    QScrollBar* own = horizontalScrollBar();
    // Our bar copies the hidden bar's range and steps, and the bottom strip is laid out again,
    // since a new range may make the bar appear or vanish.
    connect(own, &QScrollBar::rangeChanged, this, [this](int min, int max) {
        m_hbar->setRange(min, max);
        m_hbar->setPageStep(horizontalScrollBar()->pageStep());
        m_hbar->setSingleStep(horizontalScrollBar()->singleStep());
        relayoutBottom();
    });
    // The two bars set each other's value. A slider emits valueChanged only on a real change, so
    // the pair settles after one round.
    connect(own, &QScrollBar::valueChanged, m_hbar, &QScrollBar::setValue);
    // Footer cells follow horizontal scrolling, so the strip repaints on each scroll.
    connect(own, &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_hbar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);

    QHeaderView* h = horizontalHeader();
    connect(h, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // A hidden column keeps the width it shows with again.
        if (logical >= 0 && logical < ColumnCount() && size > 0 &&
            !horizontalHeader()->isSectionHidden(logical))
            m_columns[size_t(logical)].Width = size;
        m_footer->update();
        // Widths set from code inside a column update (m_loading) emit no ColWidthsChanged; only
        // user drags and resizes outside an update do.
        if (!m_loading)
            emit ColWidthsChanged();
    });
    connect(h, &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        m_footer->update();
        if (!m_loading)
            emit ColumnMoved(from, to);
    });
    connect(h, &QHeaderView::sectionClicked, this, &DbGrid::onSectionClicked);
    // The footer repaints whenever the header's geometry changes.
    connect(h, &QHeaderView::geometriesChanged, m_footer, qOverload<>(&QWidget::update));
}

DbGrid::~DbGrid() = default;

DataSet* DbGrid::dataSet() const
{
    return m_dataSet;
}

// Binds the grid to a data set, or to none with null. The old set's signals to the grid are cut,
// and default columns are rebuilt from the new set's fields.
void DbGrid::SetDataSet(DataSet* dataSet)
{
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    m_model->attach(dataSet);
    if (dataSet) {
        connect(dataSet, &DataSet::Reopened, this, [this] {
            // Rebuilt only for other fields: a rebuild resets the view and
            // would lose the current record and the sort markers of a sort.
            if (m_defaultColumns && !columnsMatchFields())
                SetDefaultColumns();
            // The data set's sort decides the markers.
            const QString s = m_dataSet ? m_dataSet->Sort() : QString();
            // Markers are cleared only when the data set has no sort; with a sort they stay as
            // GridTitleSort left them.
            for (int c = 0; c < ColumnCount(); ++c)
                if (s.isEmpty())
                    m_sortMarkers[size_t(c)] = 0;
            applyHeader();
            RecalcFooter();
        });
        // Edited values change the sums, so the footer is recalculated.
        connect(dataSet, &DataSet::ValuesChanged, this, &DbGrid::RecalcFooter);
        // A destroyed data set leaves the model empty instead of reading a dead object.
        connect(dataSet, &QObject::destroyed, this, [this] { m_model->attach(nullptr); });
    }
    if (m_defaultColumns)
        SetDefaultColumns();
    RecalcFooter();
}

void DbGrid::EndColumnUpdate()
{
    // The depth does not go below 0, and m_loading stays set while any opened update level remains
    // open.
    if (m_loadingDepth > 0)
        --m_loadingDepth;
    m_loading = m_loadingDepth > 0;
}

// Copies widths, hidden flags and the sort indicator from m_columns and m_sortMarkers into the
// header, without change signals.
void DbGrid::applyHeader()
{
    QHeaderView* h = horizontalHeader();
    BeginColumnUpdate();
    for (int c = 0; c < ColumnCount(); ++c) {
        const GridColumn& col = m_columns[size_t(c)];
        h->resizeSection(c, col.Width);
        h->setSectionHidden(c, !col.Visible);
    }
    // The last column with a non-zero marker carries the indicator: marker 1 shows descending and
    // 2 ascending, matching GridTitleSort's cycle.
    int marked = -1;
    for (int c = 0; c < ColumnCount(); ++c)
        if (m_sortMarkers[size_t(c)] != 0)
            marked = c;
    h->setSortIndicatorShown(marked >= 0);
    if (marked >= 0)
        h->setSortIndicator(marked, m_sortMarkers[size_t(marked)] == 1 ? Qt::DescendingOrder
                                                                       : Qt::AscendingOrder);
    EndColumnUpdate();
    m_footer->update();
}

// Replaces one column in place and ends default columns, so a Reopened no longer rebuilds them; an
// out-of-range column is ignored.
void DbGrid::SetColumn(int col, const GridColumn& c)
{
    if (col < 0 || col >= ColumnCount())
        return;
    m_columns[size_t(col)] = c;
    m_defaultColumns = false;
    BeginColumnUpdate();
    horizontalHeader()->resizeSection(col, c.Width);
    horizontalHeader()->setSectionHidden(col, !c.Visible);
    EndColumnUpdate();
    m_model->columnChanged(col);
    RecalcFooter();
}

int DbGrid::AddColumn(const GridColumn& c)
{
    // The first column added replaces the default one-per-field columns.
    if (m_defaultColumns) {
        m_columns.clear();
        m_sortMarkers.clear();
        m_defaultColumns = false;
    }
    // Keeps the current visual order of the existing columns.
    std::vector<int> positions;
    for (int i = 0; i < ColumnCount(); ++i)
        positions.push_back(ColumnPosition(i));
    m_columns.push_back(c);
    m_sortMarkers.push_back(0);
    BeginColumnUpdate();
    m_model->columnsReset();
    QHeaderView* h = horizontalHeader();
    // The reset may leave the sections in logical order. For each visual position p, the column
    // that was at p is moved back there. With saved positions 1, 2, 0 for columns 0, 1, 2, column
    // 2 goes back to position 0 first. The new column then stays last.
    for (int p = 0; p < int(positions.size()); ++p) {
        const auto it = std::find(positions.begin(), positions.end(), p);
        if (it == positions.end())
            continue;
        const int now = h->visualIndex(int(it - positions.begin()));
        if (now != p)
            h->moveSection(now, p);
    }
    EndColumnUpdate();
    applyHeader();
    RecalcFooter();
    // The new column's logical index is the last one.
    return ColumnCount() - 1;
}

// Removes every column and turns off the sum list; the grid shows nothing until columns are added.
void DbGrid::ClearColumns()
{
    m_columns.clear();
    m_sortMarkers.clear();
    m_defaultColumns = false;
    BeginColumnUpdate();
    m_model->columnsReset();
    // Sections come back in their logical order.
    horizontalHeader()->reset();
    EndColumnUpdate();
    SetSumListActive(false);
    RecalcFooter();
}

bool DbGrid::columnsMatchFields() const
{
    // True when the columns are the data set's fields one to one, in the same order and with the
    // same case; with no data set, only an empty column list matches.
    const QStringList fields = m_dataSet ? m_dataSet->Fields() : QStringList();
    if (fields.size() != qsizetype(m_columns.size()))
        return false;
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (m_columns[size_t(i)].FieldName != fields[i])
            return false;
    return true;
}

// One column per field, titled with the field name, 80 px wide and unsorted.
void DbGrid::SetDefaultColumns()
{
    m_columns.clear();
    m_sortMarkers.clear();
    if (m_dataSet) {
        for (const QString& f : m_dataSet->Fields()) {
            GridColumn c;
            c.FieldName = f;
            c.Title = f;
            c.Width = 80;
            m_columns.push_back(c);
            m_sortMarkers.push_back(0);
        }
    }
    BeginColumnUpdate();
    m_model->columnsReset();
    EndColumnUpdate();
    // Flagged as defaults only after the rebuild, so the next AddColumn replaces them and a
    // Reopened with other fields rebuilds them.
    m_defaultColumns = true;
    applyHeader();
}

// Finds the first column whose field matches, ignoring case and spaces around the name: " Code "
// finds "CODE". Gives -1 when none matches.
int DbGrid::ColumnByField(const QString& field) const
{
    const QString f = field.trimmed();
    for (int c = 0; c < ColumnCount(); ++c)
        if (!m_columns[size_t(c)].FieldName.isEmpty() &&
            m_columns[size_t(c)].FieldName.compare(f, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int DbGrid::ColumnWidth(int col) const
{
    if (col < 0 || col >= ColumnCount())
        return 0;
    // A hidden section has no width of its own, so the stored width is the one it will show with.
    return horizontalHeader()->isSectionHidden(col) ? m_columns[size_t(col)].Width
                                                    : horizontalHeader()->sectionSize(col);
}

void DbGrid::SetColumnWidth(int col, int width)
{
    if (col < 0 || col >= ColumnCount())
        return;
    // Stored and applied inside a column update, so setting a width from code emits no
    // ColWidthsChanged.
    m_columns[size_t(col)].Width = width;
    BeginColumnUpdate();
    horizontalHeader()->resizeSection(col, width);
    EndColumnUpdate();
}

bool DbGrid::ColumnVisible(int col) const
{
    return col >= 0 && col < ColumnCount() && !horizontalHeader()->isSectionHidden(col);
}

void DbGrid::SetColumnVisible(int col, bool visible)
{
    if (col < 0 || col >= ColumnCount())
        return;
    m_columns[size_t(col)].Visible = visible;
    BeginColumnUpdate();
    horizontalHeader()->setSectionHidden(col, !visible);
    // A column shown again gets its stored width back.
    if (visible)
        horizontalHeader()->resizeSection(col, m_columns[size_t(col)].Width);
    EndColumnUpdate();
    m_footer->update();
}

void DbGrid::SetColumnTitle(int col, const QString& title)
{
    if (col < 0 || col >= ColumnCount())
        return;
    m_columns[size_t(col)].Title = title;
    m_model->headerChanged(col);
}

// The rule is asked per row while painting; setting it repaints every cell.
void DbGrid::SetRowColorRule(RowColorRule rule)
{
    m_rowColors = std::move(rule);
    viewport()->update();
}

RowColors DbGrid::RowColorsOf(int row) const
{
    // Rows outside the data set, a missing data set and a missing rule all give empty colours,
    // meaning the column's own colours.
    if (!m_rowColors || row < 0 || !m_dataSet || row >= m_dataSet->RecordCount())
        return {};
    return m_rowColors(row);
}

void DbGrid::SetColumnTitleColor(int col, const QColor& color)
{
    if (col < 0 || col >= ColumnCount())
        return;
    m_columns[size_t(col)].TitleColor = color;
    m_model->headerChanged(col);
}

// Visual position of a logical column, and the reverse below.
int DbGrid::ColumnPosition(int col) const
{
    return horizontalHeader()->visualIndex(col);
}

int DbGrid::ColumnAtPosition(int position) const
{
    return horizontalHeader()->logicalIndex(position);
}

// Works on visual positions and is not wrapped in a column update, so it emits ColumnMoved like a
// drag.
void DbGrid::MoveColumn(int fromPosition, int toPosition)
{
    horizontalHeader()->moveSection(fromPosition, toPosition);
}

void DbGrid::SetSumListActive(bool on)
{
    // Unchanged state does nothing; otherwise the strip appears or vanishes, the viewport shrinks
    // or grows, and the values are worked out again.
    if (m_sumList == on)
        return;
    m_sumList = on;
    relayoutBottom();
    RecalcFooter();
}

QString DbGrid::FooterValue(int col) const
{
    return col >= 0 && col < int(m_footerValues.size()) ? m_footerValues[size_t(col)] : QString();
}

// Fields of the sum columns in logical order; a sum column without a field is skipped.
QStringList DbGrid::FooterSumFields() const
{
    QStringList out;
    for (const GridColumn& col : m_columns)
        if (col.FooterType == TFooterValueType::Sum && !col.FieldName.isEmpty())
            out << col.FieldName;
    return out;
}

void DbGrid::RecalcFooter()
{
    // Values always match the columns one to one and stay empty while the sum list is off.
    m_footerValues.assign(m_columns.size(), QString());
    if (m_sumList && m_dataSet && m_dataSet->IsOpen())
        m_dataSet->PrimeSums(FooterSumFields()); // one statement for all of them
    if (m_sumList) {
        for (int c = 0; c < ColumnCount(); ++c) {
            const GridColumn& col = m_columns[size_t(c)];
            if (col.FooterType == TFooterValueType::StaticText) {
                m_footerValues[size_t(c)] = col.FooterText;
            } else if (col.FooterType == TFooterValueType::Sum && m_dataSet &&
                       m_dataSet->IsOpen() && m_dataSet->FieldIndex(col.FieldName) >= 0) {
                const QString fmt =
                    col.FooterFormat.isEmpty() ? col.DisplayFormat : col.FooterFormat;
                m_footerValues[size_t(c)] = FormatValue(m_dataSet->Sum(col.FieldName), fmt);
            }
        }
    }
    m_footer->update();
}

void DbGrid::SetTitleSort(bool on)
{
    m_titleSort = on;
}

void DbGrid::SetTitleSortError(const QString& text, bool plainBox)
{
    m_sortError = text;
    m_sortErrorPlain = plainBox;
}

// 0 unsorted, 1 descending, 2 ascending; columns out of range read 0.
int DbGrid::SortMarker(int col) const
{
    return col >= 0 && col < int(m_sortMarkers.size()) ? m_sortMarkers[size_t(col)] : 0;
}

// Each click on a title cycles its column through descending, ascending and unsorted; unsorted
// sets an empty sort. Returns false for a column without a field, with no data set, or when
// sorting failed.
bool DbGrid::GridTitleSort(int col)
{
    if (col < 0 || col >= ColumnCount())
        return false;
    const GridColumn& c = m_columns[size_t(col)];
    if (c.FieldName.isEmpty() || !m_dataSet)
        return false;
    try {
        // A closed data set or a missing field is turned into an exception, so it gets the same
        // message as a failing SetSort below.
        if (!m_dataSet->IsOpen() || m_dataSet->FieldIndex(c.FieldName) < 0)
            throw std::runtime_error("no field");
        const int next = (m_sortMarkers[size_t(col)] + 1) % 3;
        QString sort;
        if (next == 1)
            sort = c.FieldName + QStringLiteral(" DESC");
        else if (next == 2)
            sort = c.FieldName + QStringLiteral(" ASC");
        m_dataSet->SetSort(sort);
        // Markers change only after SetSort has returned, so a failed sort keeps the old ones. One
        // column at a time carries a marker.
        std::fill(m_sortMarkers.begin(), m_sortMarkers.end(), 0);
        m_sortMarkers[size_t(col)] = next;
        applyHeader();
    } catch (const SilentAbort&) {
        throw;
    } catch (const DbError&) {
        throw;
    } catch (const std::exception&) {
        if (m_sortErrorPlain)
            MsgBox(MsgButtons::Ok, MsgIcon::None, m_sortError, QString());
        else
            ShowInfo(m_sortError);
        return false;
    }
    return true;
}

void DbGrid::onSectionClicked(int logical)
{
    // TitleClick is emitted before any sorting, whether title sort is on or off.
    emit TitleClick(logical);
    if (m_titleSort)
        RunAction([&] { GridTitleSort(logical); });
    else
        applyHeader(); // the header's own indicator flip is not ours
}

// Red drawing colours cell texts, titles and footer texts red; the titles are re-read so they pick
// up the new ForegroundRole.
void DbGrid::SetRedDrawing(bool on)
{
    if (m_red == on)
        return;
    m_red = on;
    for (int col = 0; col < ColumnCount(); ++col)
        m_model->headerChanged(col);
    viewport()->update();
    m_footer->update();
}

QColor DbGrid::TextColor() const
{
    // An invalid colour means the palette's default text colour.
    return m_red ? QColor(Qt::red) : QColor();
}

void DbGrid::SetGridReadOnly(bool on)
{
    m_readOnly = on;
    // The reset makes views re-read every cell's flags; applyHeader then puts widths, hidden
    // columns and the sort indicator back.
    m_model->columnsReset();
    applyHeader();
}

// Commits each open editor's text to the data set through setData and then closes it.
void DbGrid::PostEdit()
{
    for (QWidget* w : openEditors()) {
        commitData(w);
        closeEditor(w, QAbstractItemDelegate::NoHint);
    }
}

int DbGrid::CurrentRecord() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DbGrid::SetCurrentRecord(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The current column is kept. If it is hidden, the first visible column in visual order is
    // used instead; a row out of range or a grid without columns changes nothing.
    int col = currentIndex().isValid() ? currentIndex().column() : 0;
    if (ColumnCount() == 0)
        return;
    if (!ColumnVisible(col)) {
        for (int p = 0; p < ColumnCount(); ++p)
            if (ColumnVisible(ColumnAtPosition(p))) {
                col = ColumnAtPosition(p);
                break;
            }
    }
    setCurrentIndex(m_model->index(row, col));
}

// The formatted text as the model gives it. Unlike the painted cell, it is not cut at line breaks,
// and tick-box cells give empty text.
QString DbGrid::CellText(int row, int col) const
{
    return m_model->data(m_model->index(row, col), Qt::DisplayRole).toString();
}

QRect DbGrid::EditButtonRect(const QModelIndex& index) const
{
    const QRect r = visualRect(index);
    if (r.isNull())
        return {};
    // A cell spanning x 100 to 179 and 24 px high gets a button from x 164 to 179, 1 px in from
    // top and bottom. A cell out of view gets a null rect.
    return QRect(r.right() - EditButtonWidth + 1, r.top() + 1, EditButtonWidth, r.height() - 2);
}

void DbGrid::ShowFindDialog()
{
    // Not modal; the dialog deletes itself when closed.
    auto* dlg = new GridFindDlg(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
}

void DbGrid::keyPressEvent(QKeyEvent* e)
{
    // The platform's find key, Ctrl+F on most systems, opens the find dialog.
    if (e->matches(QKeySequence::Find)) {
        ShowFindDialog();
        return;
    }
    // Enter moves on only when no editor is open and no modifier but keypad is held. It goes to
    // the next editable cell in the row, or emits EnterAtLineEnd at the row's end; with no current
    // record it does nothing.
    if (m_enterMovesOn && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        !(e->modifiers() & ~Qt::KeypadModifier) && state() != EditingState) {
        const int row = CurrentRecord();
        if (row >= 0 && !MoveToNextEditableCell())
            emit EnterAtLineEnd(row);
        return;
    }
    QTableView::keyPressEvent(e);
}

// A cell can be edited only in a grid that is not read-only, in a visible column that has a field
// and is neither read-only nor the row-number column.
bool DbGrid::CellEditable(int col) const
{
    return !m_readOnly && col >= 0 && col < ColumnCount() && ColumnVisible(col) &&
           !m_columns.at(size_t(col)).ReadOnly && !m_columns.at(size_t(col)).RowNumber &&
           !m_columns.at(size_t(col)).FieldName.isEmpty();
}

bool DbGrid::MoveToNextEditableCell()
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return false;
    // An open editor is committed first, so what was typed is stored before the cell changes.
    PostEdit();
    // Searches visual positions to the right in the same row only; gives false, leaving the
    // current cell, when none is editable.
    for (int pos = ColumnPosition(cur.column()) + 1; pos < ColumnCount(); ++pos) {
        const int col = ColumnAtPosition(pos);
        if (CellEditable(col)) {
            setCurrentIndex(m_model->index(cur.row(), col));
            scrollTo(currentIndex());
            return true;
        }
    }
    return false;
}

// Moves to a row and the column of a field; fails for a row out of range or a field whose column
// is missing or hidden.
bool DbGrid::SetCurrentCell(int row, const QString& field)
{
    const int col = ColumnByField(field);
    if (row < 0 || row >= m_model->rowCount() || col < 0 || !ColumnVisible(col))
        return false;
    setCurrentIndex(m_model->index(row, col));
    scrollTo(currentIndex());
    return true;
}

QList<QWidget*> DbGrid::openEditors() const
{
    QList<QWidget*> out;
    if (state() != EditingState)
        return out;
    // The delegate's editors are the viewport's own child widgets.
    for (QWidget* w : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            out << w;
    return out;
}

void DbGrid::CancelEdit()
{
    // Rows are coming or going under an open editor, whose cell may not be
    // there afterwards. Code that changes the rows ends the edit first
    // (PostEdit), so that what was typed is kept.
    for (QWidget* w : openEditors())
        closeEditor(w, QAbstractItemDelegate::RevertModelCache);
}

void DbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // The ellipsis button follows the current cell.
    if (previous.isValid())
        viewport()->update(visualRect(previous));
    if (current.isValid())
        viewport()->update(visualRect(current));
}

void DbGrid::updateGeometries()
{
    // Before the footer and bar exist (calls made while the view is being built), only the table's
    // own layout runs.
    if (!m_footer || !m_hbar) {
        QTableView::updateGeometries();
        return;
    }
    if (m_inRelayout) // a nested call while the bars and margins below change
        return;
    m_inRelayout = true;
    QTableView::updateGeometries();
    // The scroll bars are decided here, in one pass, from the size of the
    // content and of the area without any bar: first without bars, then
    // with each bar that the other one makes necessary, at most once each.
    // Leaving them to the scroll area's own "as needed" rule made a bar that
    // narrows the viewport hide the other one and show it again, for ever.
    const int fh = m_sumList ? FooterHeight : 0;
    // Example: with availW 400, availH 200 and 16-px bars, content of 410 by 180 needs only the
    // horizontal bar (180 fits in 184). Content of 410 by 190 needs both.
    const QRect area = contentsRect();
    QMargins m = viewportMargins();
    const int availW = area.width() - m.left() - m.right();
    // The top margin is the header and the footer strip comes off the bottom, so availH is the
    // height the rows can use.
    const int availH = area.height() - m.top() - fh;
    const int contentW = horizontalHeader()->length();
    const int contentH = verticalHeader()->length();
    const int vbarW = verticalScrollBar()->sizeHint().width();
    const int hbarH = m_hbar->sizeHint().height();
    bool needV = contentH > availH;
    const bool needH = contentW > availW - (needV ? vbarW : 0);
    if (needH && !needV)
        needV = contentH > availH - hbarH;
    const int hh = needH ? hbarH : 0;
    const Qt::ScrollBarPolicy vPolicy = needV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != vPolicy) {
        setVerticalScrollBarPolicy(vPolicy);
        // Run again so that the horizontal range matches the viewport width left by the new
        // vertical bar.
        QTableView::updateGeometries(); // the horizontal range of the new width
    }
    // The table view keeps its viewport down to the bottom edge; the footer
    // and our scroll bar take a strip below it.
    m = viewportMargins();
    // The bottom margin becomes the strip for footer and bar; with neither it is 0.
    m.setBottom(fh + hh);
    setViewportMargins(m);
    QScrollBar* v = verticalScrollBar();
    const int vh = viewport()->height();
    v->setPageStep(vh);
    // Set by hand for per-pixel scrolling: content 500 px high in a 200-px viewport gives a range
    // of 0 to 300 with a 200-px page.
    v->setRange(0, std::max(0, contentH - vh));
    const QRect vg = viewport()->geometry();
    // The footer sits right under the viewport, as wide and as far left as it, and our bar under
    // the footer.
    m_footer->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), fh);
    m_footer->setVisible(fh > 0);
    m_hbar->setGeometry(vg.left(), vg.bottom() + 1 + fh, vg.width(), hh);
    m_hbar->setVisible(hh > 0);
    m_footer->update();
    m_inRelayout = false;
}

// Size that shows all columns and the given number of rows: column widths plus row header,
// vertical bar and frame across; titles, rows, footer and frame down. With 24-px titles, 20-px
// rows, 10 rows, no footer and a 1-px frame that is 226 px high. No horizontal bar is counted.
QSize DbGrid::SizeShowing(int rows) const
{
    const int frame = 2 * frameWidth();
    const int rowHeader = verticalHeader()->isHidden() ? 0 : verticalHeader()->sizeHint().width();
    const int titles = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height();
    return {horizontalHeader()->length() + rowHeader + verticalScrollBar()->sizeHint().width() +
                frame,
            titles + rows * verticalHeader()->defaultSectionSize() +
                (m_sumList ? FooterHeight : 0) + frame};
}

void DbGrid::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
}

void DbGrid::relayoutBottom()
{
    // A call from inside updateGeometries is skipped, because that pass places the strip itself.
    if (!m_inRelayout)
        updateGeometries();
}

// ---------------------------------------------------------------------------
void DrawGridRowNumber(DbGrid* grid)
{
    // Turns the first logical column into a read-only row-number column through SetColumn, which
    // also ends default columns; a grid without columns is left alone.
    if (!grid || grid->ColumnCount() == 0)
        return;
    GridColumn c = grid->Column(0);
    c.RowNumber = true;
    c.ReadOnly = true;
    grid->SetColumn(0, c);
}

void EnableTitleSort(QWidget* form, const QString& errorText, bool plainBox)
{
    if (!form)
        return;
    // Reaches every DbGrid below the form at any depth, but only those existing at the time of the
    // call.
    for (DbGrid* g : form->findChildren<DbGrid*>()) {
        g->SetTitleSort(true);
        g->SetTitleSortError(errorText, plainBox);
    }
}

int GridFindNext(const DbGrid* grid, const QString& text, int column, int match, bool caseSensitive,
                 int fromRow, bool forward)
{
    // Returns the first matching row after fromRow, or before it when searching backward; fromRow
    // itself is not tested. Pass -1 to search forward from the first row, or the row count to
    // search backward from the last. An empty text gives -1.
    if (!grid || !grid->dataSet() || text.isEmpty())
        return -1;
    const int rows = grid->dataSet()->RecordCount();
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QList<int> cols;
    // A given column is searched even if hidden. Without one, all visible columns except row
    // numbers are searched, in logical order.
    if (column >= 0)
        cols << column;
    else
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->ColumnVisible(c) && !grid->Column(c).RowNumber)
                cols << c;
    const int step = forward ? 1 : -1;
    for (int r = fromRow + step; r >= 0 && r < rows; r += step) {
        for (int c : cols) {
            const QString cell = grid->CellText(r, c);
            // match 1 wants the whole cell equal, 2 a cell starting with the text, and any other
            // value the text anywhere in the cell.
            const bool hit = match == 1   ? cell.compare(text, cs) == 0
                             : match == 2 ? cell.startsWith(text, cs)
                                          : cell.contains(text, cs);
            if (hit)
                return r;
        }
    }
    return -1;
}
