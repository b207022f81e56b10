/*
 * Edits a report template as bands stacked down a page, with items placed in millimetres inside
 * each band. The designer keeps one Document, m_doc, and shows it in two ways. One is a
 * QGraphicsScene that Rebuild recreates from scratch, where each ItemGraphic carries a copy of its
 * item and its band and item indexes. The other is a property panel that loadPanel fills from the
 * current band and item and applyPanel writes back. Drags and resizes come back through
 * SetItemRect and clicks through Select. Every edit calls changed, which marks the template
 * modified, and closing asks whether to save.
 */
#include "ReportDesigner.h"

#include "BillPrint.h"
#include "BillPrintOps.h"
#include "DialogExec.h"
#include "Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyleOptionGraphicsItem>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Report;

namespace {

constexpr double kLabelWidth = 24; // millimetres left of the page for the band names
constexpr double kGrid = 0.5;      // items snap to half millimetres
constexpr double kViewScale = 4;   // screen pixels a millimetre

// Rounds to the nearest half millimetre: 3.26 gives 3.5 and 3.24 gives 3.0.
double snap(double v)
{
    return std::round(v / kGrid) * kGrid;
}

// Entries of the format box, which stays editable for other values; applyPanel stores "text" as no
// format.
const char* const kFormats[] = {
    "text",    "quan",           "price",           "sum",          "number:2", "date", "datetime",
    "capital", "blankZero:quan", "blankZero:price", "blankZero:sum"};
// Names offered for Variable items; AddItem starts a new variable at the first of them.
const char* const kVariables[] = {"公司名称", "公司地址", "公司电话", "操作员",
                                  "当前时间", "页码",     "总页数",   "行号"};
// Data-set names of the panel's box; fieldsOf matches them against each bill table's alias.
const char* const kDatasets[] = {"主项数据", "明细数据", "明细数据2"};

// The text an item shows in the designer.
QString designText(const Item& it)
{
    switch (it.type) {
    case ItemType::Text:
        return it.text;
    case ItemType::Field:
        return QLatin1Char('[') + it.field + QLatin1Char(']');
    case ItemType::Sum:
        return QStringLiteral("Σ[") + it.field + QLatin1Char(']');
    case ItemType::Variable:
        return QLatin1Char('[') + it.name + QLatin1Char(']');
    case ItemType::Barcode:
        return QStringLiteral("▌▍▌▌▍ ") + (it.field.isEmpty() ? it.text : it.field);
    default:
        return {};
    }
}

// One template item on the scene. Its local rectangle starts at 0,0 with the item's size, and its
// position is the band's top plus the item's offset, so position minus band top gives the item's
// rectangle back on release. It draws from its own copy of the item, and changes reach the
// document only through the designer.
class ItemGraphic : public QGraphicsRectItem
{
public:
    ItemGraphic(ReportDesigner* d, const FontSpec& base, int band, int item, const Item& model,
                double bandTop, double left)
        : m_d(d), m_base(base), m_band(band), m_item(item), m_model(model), m_bandTop(bandTop),
          m_left(left)
    {
        setRect(0, 0, model.rect.width(), model.rect.height());
        setPos(left + model.rect.x(), bandTop + model.rect.y());
        setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
        setAcceptHoverEvents(true);
        // Boxes lie below the other items so that text placed on a filled box stays visible; band
        // strips sit at 0 and separators at 3.
        setZValue(model.type == ItemType::Box ? 1 : 2);
    }

    int band() const { return m_band; }
    int item() const { return m_item; }

protected:
    // Pads the rectangle by 0.6 mm on each side so that pens drawn on its edges are repainted with
    // it.
    QRectF boundingRect() const override { return rect().adjusted(-0.6, -0.6, 0.6, 0.6); }

    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF r = rect();
        QPen pen(Qt::black, 0);
        switch (m_model.type) {
        case ItemType::Line:
            // Widths are stored in points, at least 0.5 pt, and converted to millimetres: a 1 pt
            // line draws about 0.35 mm wide.
            pen.setWidthF(std::max(m_model.width, 0.5) * 25.4 / 72);
            p->setPen(pen);
            p->drawLine(r.topLeft(), r.bottomRight());
            break;
        case ItemType::Box:
            pen.setWidthF(std::max(m_model.width, 0.5) * 25.4 / 72);
            p->setPen(pen);
            // The fill applies only when it is a valid color name such as "#ffcc00"; otherwise the
            // box stays unfilled.
            p->setBrush(QColor::isValidColorName(m_model.fill)
                            ? QBrush(QColor::fromString(m_model.fill))
                            : QBrush(Qt::NoBrush));
            p->drawRect(r);
            break;
        default: {
            p->setPen(QPen(QColor(170, 170, 200), 0, Qt::DotLine));
            p->drawRect(r);
            const FontSpec& own = m_model.font;
            // Each font property falls back to the template's base font and then to a fixed
            // default: an empty family, 9 pt, not bold, italic or underlined.
            QFont f(own.family.value_or(m_base.family.value_or(QString())));
            // Fonts in tenths of a millimetre, drawn a tenth the size.
            f.setPixelSize(std::max(
                1, int(std::lround(own.size.value_or(m_base.size.value_or(9)) * 254 / 72))));
            f.setBold(own.bold.value_or(m_base.bold.value_or(false)));
            f.setItalic(own.italic.value_or(m_base.italic.value_or(false)));
            f.setUnderline(own.underline.value_or(m_base.underline.value_or(false)));
            p->save();
            // Scene units are millimetres, so the pixel sizes above are in tenths of a millimetre.
            // For 9 pt that is 9·254/72 ≈ 31.75, rounded to 32, and the text draws 3.2 mm high
            // after this scale.
            p->scale(0.1, 0.1);
            p->setFont(f);
            p->setPen(m_model.type == ItemType::Text ? Qt::black : QColor(0, 70, 160));
            int a = m_model.align == HAlign::Center  ? Qt::AlignHCenter
                    : m_model.align == HAlign::Right ? Qt::AlignRight
                                                     : Qt::AlignLeft;
            a |= m_model.valign == VAlign::Top      ? Qt::AlignTop
                 : m_model.valign == VAlign::Bottom ? Qt::AlignBottom
                                                    : Qt::AlignVCenter;
            // The rectangle is scaled by 10 to match, with a 0.5 mm inset at the left and right.
            p->drawText(QRectF(r.x() * 10 + 5, r.y() * 10, r.width() * 10 - 10, r.height() * 10),
                        a | (m_model.wrap ? Qt::TextWordWrap : 0), designText(m_model));
            p->restore();
            break;
        }
        }
        // Frame sides draw over any item type with a hairline pen.
        if (m_model.frame) {
            p->setPen(QPen(Qt::black, 0));
            if (m_model.frame & FrameLeft)
                p->drawLine(r.topLeft(), r.bottomLeft());
            if (m_model.frame & FrameTop)
                p->drawLine(r.topLeft(), r.topRight());
            if (m_model.frame & FrameRight)
                p->drawLine(r.topRight(), r.bottomRight());
            if (m_model.frame & FrameBottom)
                p->drawLine(r.bottomLeft(), r.bottomRight());
        }
        // The filled square in the bottom-right corner is the 1.2 mm resize handle, inside the
        // zone nearCorner tests.
        if (isSelected()) {
            p->setPen(QPen(QColor(0, 120, 215), 0, Qt::DashLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(r);
            p->setBrush(QColor(0, 120, 215));
            p->drawRect(QRectF(r.right() - 1.2, r.bottom() - 1.2, 1.2, 1.2));
        }
    }

    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override
    {
        // Snaps relative to the band's top and left, so items land on half-millimetre steps within
        // their band whatever the band's offset in the scene.
        if (change == ItemPositionChange)
            return QPointF(m_left + snap(value.toPointF().x() - m_left),
                           m_bandTop + snap(value.toPointF().y() - m_bandTop));
        return QGraphicsRectItem::itemChange(change, value);
    }

    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override
    {
        // Diagonal-resize cursor over the corner zone, move cursor elsewhere.
        setCursor(nearCorner(e->pos()) ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
    }

    void mousePressEvent(QGraphicsSceneMouseEvent* e) override
    {
        // Selects through the designer first so that the panel follows; a press near the corner
        // starts a resize instead of a move.
        m_d->Select(m_band, m_item);
        m_resizing = nearCorner(e->pos());
        QGraphicsRectItem::mousePressEvent(e);
    }

    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (!m_resizing) {
            QGraphicsRectItem::mouseMoveEvent(e);
            return;
        }
        // Lines may reach height 0; every item keeps a width of at least 1 mm.
        const double minH = m_model.type == ItemType::Line ? 0 : 1;
        // Needed before setRect changes the bounding rectangle, so that the scene updates its
        // index and the old area is repainted.
        prepareGeometryChange();
        setRect(0, 0, std::max(1.0, snap(e->pos().x())), std::max(minH, snap(e->pos().y())));
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override
    {
        QGraphicsRectItem::mouseReleaseEvent(e);
        m_resizing = false;
        // Converts back to band-relative coordinates; only an actual change is reported, so a
        // plain click leaves the template unmodified.
        const QRectF now(pos().x() - m_left, pos().y() - m_bandTop, rect().width(),
                         rect().height());
        if (now != m_model.rect)
            m_d->SetItemRect(m_band, m_item, now);
    }

private:
    bool nearCorner(const QPointF& p) const
    {
        const QRectF r = rect();
        // True within 1.5 mm of the bottom-right corner on both axes.
        return std::abs(p.x() - r.right()) < 1.5 && std::abs(p.y() - r.bottom()) < 1.5;
    }

    ReportDesigner* m_d;
    FontSpec m_base;
    int m_band, m_item;
    Item m_model;
    double m_bandTop, m_left;
    bool m_resizing = false;
};

// The strip of a band: its name at the left, its area, a click selects it.
class BandGraphic : public QGraphicsRectItem
{
public:
    // Covers the band's whole area at z 0, so any item graphic above it gets the click first.
    BandGraphic(ReportDesigner* d, int band, const QRectF& r)
        : QGraphicsRectItem(r), m_d(d), m_band(band)
    {
        setZValue(0);
    }
    int band() const { return m_band; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override
    {
        // Selecting with item -1 shows the band with no current item in the panel.
        m_d->Select(m_band, -1);
        e->accept();
    }

private:
    ReportDesigner* m_d;
    int m_band;
};

} // namespace

// Indexed by the kind's integer value, so the list follows BandKind's order with BandKindCount
// entries.
QString BandCaption(BandKind kind)
{
    static const char* const names[BandKindCount] = {"页眉",  "单据头", "栏目头", "明细",
                                                     "明细2", "合计",   "页脚"};
    return QString::fromUtf8(names[int(kind)]);
}

ReportDesigner::ReportDesigner(const QString& path, const PrintData::BillData& data,
                               QWidget* parent)
    : QDialog(parent), m_path(path), m_data(data)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    QString error;
    if (!Load(path, m_doc, &error))
        m_doc = Document(); // DesignTemplate refuses such a file first
    // Bands are kept sorted by kind, and Rebuild stacks them in vector order from the top of the
    // page.
    sortBands();
    setWindowTitle(QStringLiteral("报表设计 - ") + QFileInfo(path).fileName());
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("designerBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each toolbar action runs its handler inside RunAction, so a Refuse, such as AddBand's
    // duplicate check, ends only that action.
    auto act = [this, bar](const QString& text, const char* object, std::function<void()> fn) {
        QAction* a = bar->addAction(text);
        a->setObjectName(QLatin1String(object));
        connect(a, &QAction::triggered, this, [fn] { RunAction(fn); });
        return a;
    };
    act(QStringLiteral("保存"), "actSave", [this] { SaveTemplate(); });
    // Previews m_doc as it stands in memory, saved or not.
    act(QStringLiteral("预览"), "actPreview", [this] { PreviewDocument(m_doc, m_data, this); });
    bar->addSeparator();
    const std::pair<const char*, ItemType> adds[] = {
        {"文本", ItemType::Text},     {"字段", ItemType::Field}, {"合计", ItemType::Sum},
        {"变量", ItemType::Variable}, {"线条", ItemType::Line},  {"方框", ItemType::Box},
        {"条码", ItemType::Barcode}};
    for (const auto& [text, type] : adds) {
        // Copied out of the structured binding so that the lambda captures a plain variable.
        const ItemType t = type;
        act(QStringLiteral("+") + QString::fromUtf8(text),
            QStringLiteral("actAdd%1").arg(ItemTypeName(t)).toLatin1().constData(),
            [this, t] { AddItem(t); });
    }
    act(QStringLiteral("删除"), "actRemove", [this] { RemoveSelected(); });
    bar->addSeparator();
    m_addBand = new QComboBox(this);
    m_addBand->setObjectName(QStringLiteral("addBandKind"));
    for (int k = 0; k < BandKindCount; ++k)
        m_addBand->addItem(BandCaption(BandKind(k)), k);
    bar->addWidget(m_addBand);
    // The combo's item data is the band kind's integer value.
    act(QStringLiteral("添加栏"), "actAddBand",
        [this] { AddBand(BandKind(m_addBand->currentData().toInt())); });
    // Goes through the overridden reject, which asks about unsaved changes.
    act(QStringLiteral("关闭"), "actClose", [this] { reject(); });
    v->addWidget(bar);

    auto* split = new QSplitter(this);
    m_scene = new QGraphicsScene(this);
    view = new QGraphicsView(m_scene, split);
    view->setObjectName(QStringLiteral("designView"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setRenderHint(QPainter::TextAntialiasing);
    // Scene coordinates are millimetres, drawn at 4 screen pixels each.
    view->scale(kViewScale, kViewScale);
    view->setBackgroundBrush(QColor(128, 128, 128));
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    split->addWidget(view);
    auto* scroll = new QScrollArea(split);
    scroll->setWidgetResizable(true);
    auto* panel = new QWidget(scroll);
    panel->setObjectName(QStringLiteral("designPanel"));
    scroll->setWidget(panel);
    split->addWidget(scroll);
    split->setStretchFactor(0, 1);
    v->addWidget(split, 1);
    panel->setLayout(new QVBoxLayout);
    buildPanel();
    resize(1100, 720);
    split->setSizes({800, 300});
    // Rebuild must come first, because Select only restyles graphics already in the scene before
    // filling the panel.
    Rebuild();
    Select(m_doc.bands.empty() ? -1 : 0, -1);
}

void ReportDesigner::sortBands()
{
    // A stable sort keeps the relative order of bands of equal kind.
    std::stable_sort(m_doc.bands.begin(), m_doc.bands.end(),
                     [](const Band& a, const Band& b) { return a.kind < b.kind; });
}

// Lists the fields offered for a data set. First come the fields of the bill table whose alias
// equals the name. Then comes each field an item already binds to that set, where an item with no
// data set counts under its band's default, and names already listed are skipped regardless of
// case. When no bill table has that alias and the template binds "Qty" to it, the list is just
// "Qty".
QStringList ReportDesigner::fieldsOf(const QString& dataset) const
{
    QStringList fields;
    for (const PrintData::Table* t : {&m_data.main, &m_data.list, &m_data.list2})
        if (t->alias == dataset)
            fields = t->fields;
    // Fields the template uses already, for a bill whose data are not read.
    for (const Band& b : m_doc.bands)
        for (const Item& it : b.items)
            if (!it.field.isEmpty() && !fields.contains(it.field, Qt::CaseInsensitive) &&
                (it.dataset.isEmpty() ? DefaultDataset(b.kind) : it.dataset) == dataset)
                fields << it.field;
    return fields;
}

void ReportDesigner::buildPanel()
{
    // The panel widget and its vertical layout come from the constructor, and the groups below are
    // appended to it in order.
    auto* outer = static_cast<QVBoxLayout*>(
        static_cast<QWidget*>(findChild<QWidget*>(QStringLiteral("designPanel")))->layout());
    QWidget* panel = findChild<QWidget*>(QStringLiteral("designPanel"));
    // Spin boxes show one decimal and step by half a millimetre unless told otherwise.
    auto spin = [panel](double min, double max, double step = 0.5) {
        auto* s = new QDoubleSpinBox(panel);
        s->setRange(min, max);
        s->setSingleStep(step);
        s->setDecimals(1);
        return s;
    };

    // Page.
    auto* pageBox = new QGroupBox(QStringLiteral("页面"), panel);
    auto* pf = new QFormLayout(pageBox);
    m_title = new QLineEdit(pageBox);
    pf->addRow(QStringLiteral("标题"), m_title);
    m_pageSize = new QComboBox(pageBox);
    m_pageSize->setObjectName(QStringLiteral("pageSize"));
    m_pageSize->addItems(PageSizeNames());
    pf->addRow(QStringLiteral("纸张"), m_pageSize);
    m_orientation = new QComboBox(pageBox);
    m_orientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    pf->addRow(QStringLiteral("方向"), m_orientation);
    const char* const marginNames[] = {"左边距", "上边距", "右边距", "下边距"};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = spin(0, 60);
        pf->addRow(QString::fromUtf8(marginNames[i]), m_margins[i]);
    }
    outer->addWidget(pageBox);

    // Band.
    auto* bandBox = new QGroupBox(QStringLiteral("栏"), panel);
    auto* bf = new QFormLayout(bandBox);
    m_bandTitle = new QLabel(bandBox);
    bf->addRow(QStringLiteral("栏"), m_bandTitle);
    m_bandHeight = spin(0, 250);
    m_bandHeight->setObjectName(QStringLiteral("bandHeight"));
    bf->addRow(QStringLiteral("高度"), m_bandHeight);
    m_repeat = new QCheckBox(QStringLiteral("每页重复"), bandBox);
    bf->addRow(QString(), m_repeat);
    outer->addWidget(bandBox);

    // Item.
    auto* itemBox = new QGroupBox(QStringLiteral("项目"), panel);
    auto* f = new QFormLayout(itemBox);
    m_itemTitle = new QLabel(itemBox);
    f->addRow(QStringLiteral("类型"), m_itemTitle);
    m_x = spin(-50, 500);
    m_y = spin(-50, 500);
    m_w = spin(0, 500);
    m_h = spin(0, 500);
    auto* pos = new QHBoxLayout;
    pos->addWidget(m_x);
    pos->addWidget(m_y);
    f->addRow(QStringLiteral("位置"), pos);
    auto* size = new QHBoxLayout;
    size->addWidget(m_w);
    size->addWidget(m_h);
    f->addRow(QStringLiteral("大小"), size);
    m_text = new QLineEdit(itemBox);
    m_text->setObjectName(QStringLiteral("itemText"));
    f->addRow(QStringLiteral("文本"), m_text);
    m_dataset = new QComboBox(itemBox);
    for (const char* d : kDatasets)
        m_dataset->addItem(QString::fromUtf8(d));
    f->addRow(QStringLiteral("数据集"), m_dataset);
    m_field = new QComboBox(itemBox);
    m_field->setObjectName(QStringLiteral("itemField"));
    m_field->setEditable(true);
    f->addRow(QStringLiteral("字段"), m_field);
    m_variable = new QComboBox(itemBox);
    for (const char* n : kVariables)
        m_variable->addItem(QString::fromUtf8(n));
    f->addRow(QStringLiteral("变量"), m_variable);
    m_format = new QComboBox(itemBox);
    m_format->setObjectName(QStringLiteral("itemFormat"));
    m_format->setEditable(true);
    for (const char* n : kFormats)
        m_format->addItem(QLatin1String(n));
    f->addRow(QStringLiteral("格式"), m_format);
    m_family = new QFontComboBox(itemBox);
    f->addRow(QStringLiteral("字体"), m_family);
    m_size = spin(0, 72);
    m_size->setSpecialValueText(QStringLiteral("默认"));
    f->addRow(QStringLiteral("字号"), m_size);
    auto* style = new QHBoxLayout;
    m_bold = new QCheckBox(QStringLiteral("粗体"), itemBox);
    m_italic = new QCheckBox(QStringLiteral("斜体"), itemBox);
    m_underline = new QCheckBox(QStringLiteral("下划线"), itemBox);
    style->addWidget(m_bold);
    style->addWidget(m_italic);
    style->addWidget(m_underline);
    f->addRow(QString(), style);
    m_align = new QComboBox(itemBox);
    m_align->addItems({QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右")});
    m_valign = new QComboBox(itemBox);
    m_valign->addItems({QStringLiteral("上"), QStringLiteral("中"), QStringLiteral("下")});
    auto* align = new QHBoxLayout;
    align->addWidget(m_align);
    align->addWidget(m_valign);
    f->addRow(QStringLiteral("对齐"), align);
    auto* frame = new QHBoxLayout;
    const char* const sides[] = {"左", "上", "右", "下"};
    for (int i = 0; i < 4; ++i) {
        m_frame[i] = new QCheckBox(QString::fromUtf8(sides[i]), itemBox);
        frame->addWidget(m_frame[i]);
    }
    f->addRow(QStringLiteral("边框"), frame);
    m_wrap = new QCheckBox(QStringLiteral("自动换行"), itemBox);
    f->addRow(QString(), m_wrap);
    m_pen = spin(0, 10, 0.25);
    m_pen->setDecimals(2);
    f->addRow(QStringLiteral("线宽(磅)"), m_pen);
    m_fill = new QLineEdit(itemBox);
    m_fill->setPlaceholderText(QStringLiteral("#rrggbb"));
    f->addRow(QStringLiteral("填充色"), m_fill);
    m_symbology = new QComboBox(itemBox);
    m_symbology->addItems(
        {QStringLiteral("code128"), QStringLiteral("ean13"), QStringLiteral("qrcode")});
    f->addRow(QStringLiteral("条码类型"), m_symbology);
    outer->addWidget(itemBox);
    outer->addStretch();

    // Every panel widget writes back through applyPanel. Line edits do so when editing finishes,
    // and the editable field and format boxes on every text change.
    auto hook = [this](auto* w, auto signal) {
        connect(w, signal, this, [this] { applyPanel(); });
    };
    for (QDoubleSpinBox* s : {m_x, m_y, m_w, m_h, m_size, m_pen, m_bandHeight, m_margins[0],
                              m_margins[1], m_margins[2], m_margins[3]})
        hook(s, &QDoubleSpinBox::valueChanged);
    for (QLineEdit* e : {m_text, m_fill, m_title})
        hook(e, &QLineEdit::editingFinished);
    for (QComboBox* c :
         {m_dataset, m_variable, m_align, m_valign, m_symbology, m_pageSize, m_orientation})
        hook(c, &QComboBox::currentIndexChanged);
    for (QComboBox* c : {m_field, m_format})
        hook(c, &QComboBox::currentTextChanged);
    hook(m_family, &QFontComboBox::currentFontChanged);
    for (QCheckBox* c : {m_bold, m_italic, m_underline, m_wrap, m_repeat, m_frame[0], m_frame[1],
                         m_frame[2], m_frame[3]})
        hook(c, &QCheckBox::toggled);
}

// Null when either index is out of range, including -1 for no selection.
Item* ReportDesigner::currentItem()
{
    Band* b = currentBand();
    return b && m_item >= 0 && m_item < int(b->items.size()) ? &b->items[size_t(m_item)] : nullptr;
}

// Null for -1 or an index past the bands.
Band* ReportDesigner::currentBand()
{
    return m_band >= 0 && m_band < int(m_doc.bands.size()) ? &m_doc.bands[size_t(m_band)] : nullptr;
}

void ReportDesigner::loadPanel()
{
    // Keeps the setters below from triggering applyPanel, which would write half-loaded values
    // back into the document.
    m_loading = true;
    m_title->setText(m_doc.title);
    // A size given in millimetres stays as it is until a named one is chosen.
    const QString custom = QStringLiteral("自定义");
    // "自定义" is added once and only when the template has no named size. applyPanel never stores
    // it, because it takes only names from PageSizeNames.
    if (m_doc.page.size.isEmpty() && m_pageSize->findText(custom) < 0)
        m_pageSize->addItem(custom);
    // A size name not in the list shows the first entry.
    m_pageSize->setCurrentIndex(m_doc.page.size.isEmpty()
                                    ? m_pageSize->findText(custom)
                                    : std::max(0, int(PageSizeNames().indexOf(m_doc.page.size))));
    m_orientation->setCurrentIndex(m_doc.page.landscape ? 1 : 0);
    for (int i = 0; i < 4; ++i)
        m_margins[i]->setValue(m_doc.page.margins[i]);
    const Band* b = currentBand();
    m_bandTitle->setText(b ? BandCaption(b->kind) : QString());
    m_bandHeight->setEnabled(b);
    m_bandHeight->setValue(b ? b->height : 0);
    // Repeat applies only to the bill header; applyPanel clears it for other kinds.
    m_repeat->setEnabled(b && b->kind == BandKind::BillHeader);
    m_repeat->setChecked(b && b->repeat);
    const Item* it = currentItem();
    const QList<QWidget*> itemWidgets = {
        m_x,      m_y,      m_w,    m_h,         m_text,     m_dataset,   m_field,    m_variable,
        m_format, m_family, m_size, m_bold,      m_italic,   m_underline, m_align,    m_valign,
        m_wrap,   m_pen,    m_fill, m_symbology, m_frame[0], m_frame[1],  m_frame[2], m_frame[3]};
    for (QWidget* w : itemWidgets)
        w->setEnabled(it);
    if (it) {
        const ItemType t = it->type;
        const bool textual = t == ItemType::Text || t == ItemType::Field || t == ItemType::Sum ||
                             t == ItemType::Variable;
        m_itemTitle->setText(ItemTypeName(t));
        m_x->setValue(it->rect.x());
        m_y->setValue(it->rect.y());
        m_w->setValue(it->rect.width());
        m_h->setValue(it->rect.height());
        m_text->setText(it->text);
        // The text box serves text and barcode items only; field items bind through the data set
        // and field instead.
        m_text->setEnabled(t == ItemType::Text || t == ItemType::Barcode);
        const bool bound = t == ItemType::Field || t == ItemType::Sum || t == ItemType::Barcode;
        // With no data set of its own, a sum uses the lines' default set and any other item its
        // band's default. b is not null here, because a current item implies a current band.
        const QString ds =
            it->dataset.isEmpty()
                ? (t == ItemType::Sum ? DefaultDataset(BandKind::Lines) : DefaultDataset(b->kind))
                : it->dataset;
        m_dataset->setCurrentText(ds);
        m_dataset->setEnabled(bound);
        m_field->clear();
        // The field list is rebuilt for the data set shown.
        m_field->addItems(fieldsOf(ds));
        m_field->setCurrentText(it->field);
        m_field->setEnabled(bound);
        m_variable->setCurrentText(it->name);
        m_variable->setEnabled(t == ItemType::Variable);
        // An empty format shows as "text".
        m_format->setCurrentText(it->format.isEmpty() ? QStringLiteral("text") : it->format);
        m_format->setEnabled(t == ItemType::Field || t == ItemType::Sum || t == ItemType::Variable);
        m_family->setCurrentFont(
            QFont(it->font.family.value_or(m_doc.font.family.value_or(QString()))));
        // 0 shows "默认", meaning the item inherits its size.
        m_size->setValue(it->font.size.value_or(0));
        m_bold->setChecked(it->font.bold.value_or(false));
        m_italic->setChecked(it->font.italic.value_or(false));
        m_underline->setChecked(it->font.underline.value_or(false));
        // Font, alignment and wrap are enabled only for items that draw text.
        for (QWidget* w : {static_cast<QWidget*>(m_family), static_cast<QWidget*>(m_size),
                           static_cast<QWidget*>(m_bold), static_cast<QWidget*>(m_italic),
                           static_cast<QWidget*>(m_underline), static_cast<QWidget*>(m_align),
                           static_cast<QWidget*>(m_valign), static_cast<QWidget*>(m_wrap)})
            w->setEnabled(textual);
        m_align->setCurrentIndex(int(it->align));
        m_valign->setCurrentIndex(int(it->valign));
        // Bit i of frame pairs with checkbox i, in the labelled order left, top, right, bottom.
        for (int i = 0; i < 4; ++i)
            m_frame[i]->setChecked(it->frame & (1 << i));
        m_wrap->setChecked(it->wrap);
        m_pen->setValue(it->width);
        m_fill->setText(it->fill);
        m_fill->setEnabled(t == ItemType::Box);
        m_symbology->setCurrentText(it->symbology.isEmpty() ? QStringLiteral("code128")
                                                            : it->symbology);
        m_symbology->setEnabled(t == ItemType::Barcode);
    } else {
        m_itemTitle->clear();
    }
    m_loading = false;
}

void ReportDesigner::applyPanel()
{
    // Ignores signals raised while loadPanel fills the widgets.
    if (m_loading)
        return;
    m_doc.title = m_title->text();
    // The custom entry is never stored, so a page size given in millimetres survives until a named
    // size is chosen.
    if (PageSizeNames().contains(m_pageSize->currentText()))
        m_doc.page.size = m_pageSize->currentText();
    m_doc.page.landscape = m_orientation->currentIndex() == 1;
    for (int i = 0; i < 4; ++i)
        m_doc.page.margins[i] = m_margins[i]->value();
    if (Band* b = currentBand()) {
        b->height = m_bandHeight->value();
        b->repeat = b->kind == BandKind::BillHeader && m_repeat->isChecked();
    }
    if (Item* it = currentItem()) {
        const ItemType t = it->type;
        it->rect = QRectF(m_x->value(), m_y->value(), m_w->value(), m_h->value());
        if (t == ItemType::Text || t == ItemType::Barcode)
            it->text = m_text->text();
        // Data set and field are written only for bound item types. Rectangle, font, frame, wrap,
        // pen and fill further down are written for every type, from whatever the widgets show.
        if (t == ItemType::Field || t == ItemType::Sum || t == ItemType::Barcode) {
            const QString before = it->dataset;
            it->dataset = m_dataset->currentText();
            it->field = m_field->currentText().trimmed();
            if (before != it->dataset) { // another data set: its own fields to choose from
                // Guards the repopulation so that clearing and refilling the box does not re-enter
                // applyPanel.
                m_loading = true;
                m_field->clear();
                m_field->addItems(fieldsOf(it->dataset));
                m_field->setCurrentText(it->field);
                m_loading = false;
            }
        }
        if (t == ItemType::Variable)
            it->name = m_variable->currentText();
        if (t == ItemType::Field || t == ItemType::Sum || t == ItemType::Variable) {
            const QString fmt = m_format->currentText().trimmed();
            it->format = fmt == QLatin1String("text") ? QString() : fmt;
        }
        const QString family = m_family->currentFont().family();
        // The family is written only when the box shows a family other than the last one taken.
        // Choosing the template's own family clears the override, so the item follows the base
        // font.
        if (family != m_shownFamily) {
            it->font.family = family == m_doc.font.family.value_or(QString())
                                  ? std::nullopt
                                  : std::optional<QString>(family);
            m_shownFamily = family;
        }
        // A size of 0 stores no size. Bold, italic and underline are stored as true or left unset,
        // so an unchecked box inherits the base font's setting rather than forcing it off.
        it->font.size = m_size->value() > 0 ? std::optional<double>(m_size->value()) : std::nullopt;
        it->font.bold = m_bold->isChecked() ? std::optional<bool>(true) : std::nullopt;
        it->font.italic = m_italic->isChecked() ? std::optional<bool>(true) : std::nullopt;
        it->font.underline = m_underline->isChecked() ? std::optional<bool>(true) : std::nullopt;
        it->align = HAlign(m_align->currentIndex());
        it->valign = VAlign(m_valign->currentIndex());
        // Rebuilt from the four boxes every time, so unchecking a box removes that side.
        it->frame = 0;
        for (int i = 0; i < 4; ++i)
            if (m_frame[i]->isChecked())
                it->frame |= 1 << i;
        it->wrap = m_wrap->isChecked();
        it->width = m_pen->value();
        it->fill = m_fill->text().trimmed();
        if (t == ItemType::Barcode)
            it->symbology = m_symbology->currentText();
    }
    changed();
    // The graphics draw from copies of the items, so the scene is recreated to show the new
    // values.
    Rebuild();
}

void ReportDesigner::changed()
{
    // Marks unsaved changes for reject's save prompt and stars the title.
    m_modified = true;
    setWindowTitle(QStringLiteral("报表设计 - ") + QFileInfo(m_path).fileName() +
                   QStringLiteral(" *"));
}

void ReportDesigner::Rebuild()
{
    // Deletes every graphic; no ItemGraphic pointer stays valid after this.
    m_scene->clear();
    const double width = m_doc.ContentWidth();
    double y = 0;
    QFont label;
    // A 3 mm label in scene units, written in white on the grey margin left of the page.
    label.setPixelSize(3);
    for (int b = 0; b < int(m_doc.bands.size()); ++b) {
        const Band& band = m_doc.bands[size_t(b)];
        // Bands under 2 mm are drawn 2 mm high so that they stay clickable, and y advances by that
        // drawn height: bands of 10 and 1 mm occupy 0–10 and 10–12.
        const double h = std::max(band.height, 2.0);
        auto* strip = new BandGraphic(this, b, QRectF(0, y, width, h));
        strip->setBrush(b == m_band ? QColor(255, 255, 235) : QColor(Qt::white));
        strip->setPen(QPen(QColor(200, 200, 200), 0));
        m_scene->addItem(strip);
        auto* name = m_scene->addSimpleText(BandCaption(band.kind), label);
        name->setBrush(Qt::white);
        name->setPos(-kLabelWidth + 1, y + 0.5);
        auto* sep = m_scene->addLine(-kLabelWidth, y + h, width, y + h,
                                     QPen(QColor(90, 90, 160), 0, Qt::DashLine));
        sep->setZValue(3);
        for (int i = 0; i < int(band.items.size()); ++i) {
            // Items take the band's top as their origin and 0, the page's content edge, as their
            // left.
            auto* g = new ItemGraphic(this, m_doc.font, b, i, band.items[size_t(i)], y, 0);
            if (b == m_band && i == m_item)
                g->setSelected(true);
            m_scene->addItem(g);
        }
        y += h;
    }
    // The scene spans the label margin at the left plus a little padding around the stacked bands.
    m_scene->setSceneRect(-kLabelWidth - 2, -4, width + kLabelWidth + 8, y + 12);
}

// Restyles the existing graphics in place instead of rebuilding, so an item graphic can call it
// from its own mouse press.
void ReportDesigner::Select(int band, int item)
{
    m_band = band;
    m_item = item;
    for (QGraphicsItem* g : m_scene->items())
        if (auto* ig = dynamic_cast<ItemGraphic*>(g))
            ig->setSelected(ig->band() == band && ig->item() == item);
        else if (auto* bg = dynamic_cast<BandGraphic*>(g))
            bg->setBrush(bg->band() == band ? QColor(255, 255, 235) : QColor(Qt::white));
    loadPanel();
}

void ReportDesigner::SetItemRect(int band, int item, const QRectF& rect)
{
    // Indexes that no longer match the document are ignored.
    if (band < 0 || band >= int(m_doc.bands.size()) || item < 0 ||
        item >= int(m_doc.bands[size_t(band)].items.size()))
        return;
    m_doc.bands[size_t(band)].items[size_t(item)].rect = rect;
    changed();
    // The dragged item becomes current, so the panel shows its new place.
    m_band = band;
    m_item = item;
    loadPanel();
    // The graphic that was dragged shows its place already; the scene is
    // drawn anew once the mouse event has ended.
    QMetaObject::invokeMethod(
        this, [this] { Rebuild(); }, Qt::QueuedConnection);
}

void ReportDesigner::AddItem(ItemType type)
{
    // With no band at all, a bill header is added first, and AddBand makes it current.
    if (m_doc.bands.empty())
        AddBand(BandKind::BillHeader);
    // Without a current band, the item goes into the first band.
    if (!currentBand())
        m_band = 0;
    Band& b = *currentBand();
    Item it;
    it.type = type;
    it.rect = QRectF(2, 0.5, type == ItemType::Barcode ? 40 : 30,
                     type == ItemType::Line      ? 0
                     : type == ItemType::Barcode ? 12
                                                 : 6);
    switch (type) {
    case ItemType::Text:
        it.text = QStringLiteral("文本");
        break;
    case ItemType::Field:
    case ItemType::Barcode:
        it.dataset = DefaultDataset(b.kind);
        it.symbology = type == ItemType::Barcode ? QStringLiteral("code128") : QString();
        // Binds to the first field known for the set, or to none when that list is empty.
        it.field = fieldsOf(it.dataset).value(0);
        break;
    case ItemType::Sum:
        it.dataset = DefaultDataset(BandKind::Lines);
        it.format = QStringLiteral("sum");
        it.align = HAlign::Right;
        break;
    case ItemType::Variable:
        it.name = QStringLiteral("公司名称");
        break;
    default:
        break;
    }
    // The band grows to hold the item: a barcode ending at 12.5 mm raises a 10 mm band to 12.5,
    // and a taller band stays as it is.
    b.height = std::max(b.height, it.rect.bottom());
    b.items.push_back(it);
    // The new item becomes the current one.
    m_item = int(b.items.size()) - 1;
    changed();
    Rebuild();
    loadPanel();
}

void ReportDesigner::RemoveSelected()
{
    Band* b = currentBand();
    if (!b)
        return;
    // A current item is removed at once; a band and all its items only after confirmation.
    if (Item* it = currentItem()) {
        // The item's index comes from its pointer's offset into the vector.
        b->items.erase(b->items.begin() + (it - b->items.data()));
        m_item = -1;
    } else {
        if (ShowMsgDlg(
                DlgIcon::Question, DlgButtons::OkCancel,
                QStringLiteral("确定要删除“%1”栏及其全部项目吗？").arg(BandCaption(b->kind))) != 1)
            return;
        m_doc.bands.erase(m_doc.bands.begin() + m_band);
        // The selection stays at the same index, or moves to the last band: removing the third of
        // three bands selects the second.
        m_band = m_doc.bands.empty() ? -1 : std::min(m_band, int(m_doc.bands.size()) - 1);
    }
    changed();
    Rebuild();
    loadPanel();
}

void ReportDesigner::AddBand(BandKind kind)
{
    // Each kind appears at most once; Refuse ends the action.
    if (m_doc.FindBand(kind))
        Refuse(QStringLiteral("“%1”栏已经有了！").arg(BandCaption(kind)));
    Band b;
    b.kind = kind;
    // Line bands start 6 mm high, other kinds 10 mm.
    b.height = kind == BandKind::Lines || kind == BandKind::Lines2 ? 6 : 10;
    m_doc.bands.push_back(b);
    sortBands();
    // After sorting, the new band is found again by its kind, which is unique.
    for (int i = 0; i < int(m_doc.bands.size()); ++i)
        if (m_doc.bands[size_t(i)].kind == kind)
            m_band = i;
    m_item = -1;
    changed();
    Rebuild();
    loadPanel();
}

bool ReportDesigner::SaveTemplate()
{
    QString error;
    // A failed save keeps the modified mark, so closing still asks.
    if (!Save(m_path, m_doc, &error)) {
        ShowInfo(QStringLiteral("报表格式无法保存！") + error);
        return false;
    }
    m_modified = false;
    setWindowTitle(QStringLiteral("报表设计 - ") + QFileInfo(m_path).fileName());
    return true;
}

void ReportDesigner::reject()
{
    // Answer 0 keeps the designer open, and answer 1 saves first and stays open if saving fails.
    // Any other answer closes without saving.
    if (m_modified) {
        const int a = ShowMsgDlg(DlgIcon::Question, DlgButtons::YesNoCancel,
                                 QStringLiteral("报表格式已修改，是否保存？"));
        if (a == 0 || (a == 1 && !SaveTemplate()))
            return;
    }
    QDialog::reject();
}

void DesignTemplate(const QString& path, const PrintData::BillData& data, QWidget* parent)
{
    // Held until the designer closes.
    BillPrintOps::InUse inUse(path);
    // A file that is no template is not designed over: saving would lose it.
    Document probe;
    QString error;
    if (!Load(path, probe, &error))
        Refuse(QStringLiteral("格式文件 ") + QFileInfo(path).fileName() +
               QStringLiteral(" 无法读取！") + error);
    // The designer loads the file again itself; the probe only decides whether the designer opens.
    ReportDesigner designer(path, data, parent);
    ExecDialog(designer);
}
