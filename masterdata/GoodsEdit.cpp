/*
 * Implements the goods record dialog: a field tab with a four-row unit grid under it, and a tab
 * for the front and back pictures. Grid rows are slots 0 to 3 in an in-memory DataSet. Units reads
 * them into a GoodsUnitSlots value and SetUnits writes a whole value back, so ApplyUnit,
 * ClearUnitSlot and UnitCellEdited each read the slots, change the copy and write it back. In Edit
 * mode fillRecord loads row m_row of the caller's DataSet, and Move steps through those rows after
 * offering to save. Save packs the fields into a GoodsSaveRequest for SaveGoods and turns its
 * outcome into focus, a retry or closing. m_closing both skips the close prompt and marks grid
 * writes made by the program.
 */
#include "GoodsForms.h"

#include "CategoryForms.h"
#include "GysForms.h"
#include "MasterLookup.h"
#include "Oth_PhotoSee.h"
#include "PlaceForms.h"
#include "WordForms.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "PubState.h"
#include "SysPub.h"
#include "Syspy.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The text shown in the code box while automatic numbering is on. applyAutoCode compares the box
// with it to decide whether to clear the box.
const QString kAuto = QStringLiteral("自动编码");

// The in-memory unit rows hold the slot number, the slot type name, the unit, factor and bar code,
// then the price columns in GoodsPriceCols order. buildUnitGrid appends rows as {slot, type name},
// which depends on this order.
QStringList unitFields()
{
    QStringList f{QStringLiteral("Unitstypenum"), QStringLiteral("UnitsType"),
                  QStringLiteral("Units"), QStringLiteral("Fzsf"), QStringLiteral("Bar")};
    f << GoodsPriceCols();
    return f;
}

// Text of a number in a unit cell: empty for 0.
QString cellNumber(double v)
{
    // With 'g' and 15 digits, 2.5 shows as "2.5" and 12 shows as "12", while 0 shows as an empty
    // cell.
    return v == 0 ? QString() : QString::number(v, 'g', 15);
}

QLineEdit* box(QWidget* parent, const char* object)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(object));
    return e;
}

QPushButton* dots(QWidget* parent, const char* object)
{
    auto* b = new QPushButton(QStringLiteral("…"), parent);
    b->setObjectName(QLatin1String(object));
    b->setFixedWidth(24);
    b->setAutoDefault(false);
    return b;
}

QWidget* withButton(QWidget* parent, QWidget* field, QWidget* button)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(field, 1);
    l->addWidget(button);
    return w;
}

// A root code and a code with no GS row both read as "未分类", so a category deleted since the goods
// was saved still shows a label.
QString sortNameOf(const QString& sortnum)
{
    if (IsRootCategory(sortnum))
        return QStringLiteral("未分类");
    const QString s = sortnum.trimmed();
    const QVariant n = ScalarOn(
        DmFrm->ADOConnMain,
        QStringLiteral("SELECT Sortname FROM Z_Sort WHERE Modname='GS' AND Sortnum=?"), {s});
    return n.isValid() ? n.toString().trimmed() : QStringLiteral("未分类");
}

// Every option reads as false while the options set is closed.
bool optionOn(WsOpt o)
{
    return DmFrm->ADOSysCF.IsOpen() && DmFrm->ADOSysCF.Bool(o);
}

// Only a stored default of 1 is kept. Any other value, and a closed options set, gives method 0.
int defaultCostMethod()
{
    const int m = DmFrm->ADOSysCF.IsOpen() ? DmFrm->ADOSysCF.Int(WsOpt::MrHstypenum) : 0;
    return m == 1 ? 1 : 0;
}

} // namespace

// An empty category code becomes the root "00". m_givenCategory is kept so that Modified can tell
// whether the operator changed the category during an add. Edit mode loads the record here, and
// fillRecord may reject and set LoadFailed. Add mode clears the fields and applies the caller's
// autoNumber choice.
TZ_goodsaddfrm::TZ_goodsaddfrm(DataSet* callerRows, int row, EditKind mode,
                               const QString& callerName, bool autoNumber,
                               const QString& categoryCode, QWidget* parent)
    : TBaseModZlAddfrm(parent), m_caller(callerRows), m_row(row), m_mode(mode),
      m_callerName(callerName), m_autoNumber(autoNumber),
      m_givenCategory(categoryCode.trimmed().isEmpty() ? QStringLiteral("00")
                                                       : categoryCode.trimmed())
{
    setObjectName(QStringLiteral("TZ_goodsaddfrm"));
    ModKey = QStringLiteral("goods");
    ModName = QStringLiteral("商品资料");
    EditMode = mode;
    CallFrom = callerName;
    resize(720, 560);
    auto* v = new QVBoxLayout(fieldsPanel);
    v->setContentsMargins(4, 4, 4, 4);
    tabs = new QTabWidget(fieldsPanel);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    v->addWidget(tabs);
    buildFields();
    buildPictures();
    cb2 = new QCheckBox(QStringLiteral("复制连续新增"), buttonBar);
    cb2->setObjectName(QStringLiteral("cb2"));
    cb2->move(100, 12);
    btfirst = new QPushButton(QStringLiteral("首条"), buttonBar);
    btUp = new QPushButton(QStringLiteral("上条"), buttonBar);
    btdown = new QPushButton(QStringLiteral("下条"), buttonBar);
    btlast = new QPushButton(QStringLiteral("末条"), buttonBar);
    // Each move button captures its index, 0 to 3, which Move maps to first, previous, next and
    // last.
    int x = 10;
    int to = 0;
    for (QPushButton* b : {btfirst, btUp, btdown, btlast}) {
        b->setAutoDefault(false);
        b->resize(50, 25);
        b->move(x, 8);
        x += 54;
        connect(b, &QPushButton::clicked, this,
                [this, to] { RunAction([this, to] { Move(to); }); });
        ++to;
    }
    btfirst->setObjectName(QStringLiteral("btfirst"));
    btUp->setObjectName(QStringLiteral("btUp"));
    btdown->setObjectName(QStringLiteral("btdown"));
    btlast->setObjectName(QStringLiteral("btlast"));

    const QString caption = QStringLiteral("商品资料");
    if (mode == EditKind::Edit) {
        setWindowTitle(caption + QStringLiteral("-编辑"));
        Btadd->setText(QStringLiteral("保存"));
        Btclose->setText(QStringLiteral("退出"));
        cb1->hide();
        cb2->hide();
        Autonum->hide();
        fillRecord();
    } else {
        setWindowTitle(caption + QStringLiteral("-新增"));
        Btadd->setText(QStringLiteral("新增"));
        Btclose->setText(QStringLiteral("取消"));
        for (QPushButton* b : {btfirst, btUp, btdown, btlast})
            b->hide();
        m_sortnum = m_givenCategory;
        GSortname->setText(sortNameOf(m_sortnum));
        // resetForAdd runs while Autonum is still unchecked, so it clears the code box. The
        // explicit applyAutoCode afterwards covers autoNumber false, where setChecked emits no
        // toggle.
        resetForAdd(false);
        Autonum->setChecked(autoNumber);
        applyAutoCode();
    }
}

// Builds the first tab: a grid of label and field pairs, two per row, above the unit grid. It also
// connects the field behaviour and fills the base-unit list from the word book.
void TZ_goodsaddfrm::buildFields()
{
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("商品资料"));
    auto* v = new QVBoxLayout(page);
    auto* g = new QGridLayout;
    v->addLayout(g);
    Goodsnum = box(page, "Goodsnum");
    Autonum = new QCheckBox(QStringLiteral("自动"), page);
    Autonum->setObjectName(QStringLiteral("Autonum"));
    Goodsname = box(page, "Goodsname");
    py = box(page, "py");
    spec = box(page, "spec");
    GSortname = box(page, "GSortname");
    GSortname->setReadOnly(true);
    Sellb = dots(page, "Sellb");
    basicunits = new QComboBox(page);
    basicunits->setObjectName(QStringLiteral("basicunits"));
    HsType = new QComboBox(page);
    HsType->setObjectName(QStringLiteral("HsType"));
    HsType->addItems(GoodsCostMethods());
    Minstock = box(page, "Minstock");
    Maxstock = box(page, "Maxstock");
    Bzq = box(page, "Bzq");
    Bxq = box(page, "Bxq");
    IsBZQRun = new QCheckBox(QStringLiteral("按保质期管理"), page);
    IsBZQRun->setObjectName(QStringLiteral("IsBZQRun"));
    IsLocknumRun = new QCheckBox(QStringLiteral("按商品序列号管理"), page);
    IsLocknumRun->setObjectName(QStringLiteral("IsLocknumRun"));
    // The serial-number and automatic-batch boxes are hidden, but applyCostRule, Save and the unit
    // picker still read and set them.
    IsLocknumRun->hide();
    IsAutoPihao = new QCheckBox(QStringLiteral("自动生成批号"), page);
    IsAutoPihao->setObjectName(QStringLiteral("IsAutoPihao"));
    IsAutoPihao->hide();
    Pinpai = box(page, "Pinpai");
    candi = box(page, "candi");
    hw = box(page, "hw");
    MrGys = box(page, "MrGys");
    Mrckname = box(page, "Mrckname");
    rem = box(page, "rem");
    custum1 = box(page, "custum1");
    custum2 = box(page, "custum2");
    custum3 = box(page, "custum3");
    Selpp = dots(page, "Selpp");
    Selcd = dots(page, "Selcd");
    Selhw = dots(page, "Selhw");
    Selgys = dots(page, "Selgys");
    Selck = dots(page, "Selck");

    // money accepts at most two decimals: "12.34" and "12." pass, "12.345" does not. whole accepts
    // digits only. Both accept an empty text.
    auto* money = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\d*\\.?\\d{0,2}$")), this);
    auto* whole =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*$")), this);
    Minstock->setValidator(money);
    Maxstock->setValidator(money);
    Bzq->setValidator(whole);
    Bxq->setValidator(whole);

    auto* codeRow = new QWidget(page);
    auto* cl = new QHBoxLayout(codeRow);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(Goodsnum, 1);
    cl->addWidget(Autonum);
    auto* bzqRow = new QWidget(page);
    auto* bl = new QHBoxLayout(bzqRow);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(Bzq, 1);
    bl->addWidget(new QLabel(QStringLiteral("天"), bzqRow));
    bl->addWidget(IsBZQRun);

    int r = 0;
    // Adds one grid row of up to two label and widget pairs; a null second widget leaves the right
    // half empty. r counts rows across calls.
    auto pair = [&](const char* l1, QWidget* w1, const char* l2, QWidget* w2) {
        g->addWidget(new QLabel(QString::fromUtf8(l1), page), r, 0);
        g->addWidget(w1, r, 1);
        if (w2) {
            g->addWidget(new QLabel(QString::fromUtf8(l2), page), r, 2);
            g->addWidget(w2, r, 3);
        }
        ++r;
    };
    pair("商品编码*：", codeRow, "商品名称*：", Goodsname);
    pair("助 记 码：", py, "规格型号：", spec);
    pair("商品类别*：", withButton(page, GSortname, Sellb), "基本单位*：", basicunits);
    pair("计价方式*：", HsType, "保质期：", bzqRow);
    pair("最低存量：", Minstock, "最高存量：", Maxstock);
    pair("品    牌：", withButton(page, Pinpai, Selpp), "产    地：",
         withButton(page, candi, Selcd));
    pair("货    位：", withButton(page, hw, Selhw), "保 修 期 ：", Bxq);
    pair("默认供应商：", withButton(page, MrGys, Selgys), "默认仓库：",
         withButton(page, Mrckname, Selck));
    pair("自定义1：", custum1, "自定义2：", custum2);
    pair("自定义3：", custum3, "备    注：", rem);

    buildUnitGrid();
    v->addWidget(unitGrid, 1);
    auto* note = new QLabel(
        QStringLiteral("*所有辅助单位换算率都以基本单位为准进行换算,建议换算率按辅助单位逐级增大"),
        page);
    note->setObjectName(QStringLiteral("Label21"));
    v->addWidget(note);

    // Behaviour of the fields.
    connect(Goodsname, &QLineEdit::textChanged, this,
            [this](const QString& t) { py->setText(RecordPy(PyName::Thing, t)); });
    // Toggling the automatic box re-applies the placeholder. The name box above refills the
    // initials on every change, which is why fillRecord sets py after the name.
    connect(Autonum, &QCheckBox::toggled, this, [this] { applyAutoCode(); });
    // Only in Add mode: a typed "GS" or "gsA" switches to automatic numbering, while "GS1" stays a
    // manual code because a digit follows the prefix.
    connect(Goodsnum, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Typing the automatic prefix switches to the automatic code.
        if (m_mode == EditKind::Add && t.startsWith(QLatin1String("GS"), Qt::CaseInsensitive) &&
            (t.size() < 3 || !t.at(2).isDigit())) {
            Autonum->setChecked(true);
            Goodsname->setFocus();
        }
    });
    connect(HsType, &QComboBox::currentIndexChanged, this, [this] { applyCostRule(); });
    // Unchecking expiry management disables the shelf-life box and resets it to 0.
    connect(IsBZQRun, &QCheckBox::toggled, this, [this](bool on) {
        Bzq->setEnabled(on);
        if (!on)
            Bzq->setText(QStringLiteral("0"));
    });
    // The numeric boxes are normalised by FixNumText when editing ends, and again in Save.
    for (QLineEdit* e : {Minstock, Maxstock, Bzq, Bxq})
        connect(e, &QLineEdit::editingFinished, this, [e] { e->setText(FixNumText(e->text())); });
    // The supplier and warehouse texts are resolved to codes as soon as editing ends, so m_gysnum
    // and m_cknum follow what the operator typed.
    connect(MrGys, &QLineEdit::editingFinished, this, [this] { resolveSupplier(); });
    connect(Mrckname, &QLineEdit::editingFinished, this, [this] { resolveWarehouse(); });
    connect(Sellb, &QPushButton::clicked, this, [this] {
        RunAction([this] {
            QString name;
            const QString num = pickCategory(name);
            if (num.isEmpty())
                return;
            m_sortnum = num;
            GSortname->setText(name);
        });
    });
    // Makes a click handler that opens the word picker for one type code and writes the chosen
    // word into target. An empty choice keeps the box as it was.
    auto word = [this](QLineEdit* target, const char* caption, const char* typenum) {
        return [this, target, caption, typenum] {
            RunAction([this, target, caption, typenum] {
                const QString w =
                    pickWord(QString::fromUtf8(caption), QString::fromLatin1(typenum));
                if (!w.isEmpty())
                    target->setText(w);
            });
        };
    };
    connect(Selpp, &QPushButton::clicked, this, word(Pinpai, "品牌", "13"));
    connect(Selcd, &QPushButton::clicked, this, word(candi, "产地", "14"));
    connect(Selhw, &QPushButton::clicked, this, word(hw, "货位", "15"));
    connect(Selgys, &QPushButton::clicked, this, [this] { RunAction([this] { pickSupplier(); }); });
    connect(Selck, &QPushButton::clicked, this, [this] { RunAction([this] { pickWarehouse(); }); });

    // The base unit: chosen from the word book's units, no typing.
    basicunits->addItem(QString());
    // Item 0 is the empty entry added just before. The word rows follow it, so combo index 0 means
    // no unit and a word starts at index 1.
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT Words FROM Z_Wordbook WHERE Typenum='01' "
                                          "ORDER BY Autoid"));
    while (q.next())
        basicunits->addItem(q.value(0).toString().trimmed());
    // activated fires only on a user choice, and the blank item 0 is ignored, so the base unit
    // cannot be removed from here; ClearUnitSlot does that.
    connect(basicunits, &QComboBox::activated, this, [this](int i) {
        RunAction([this, i] {
            if (i > 0)
                ApplyUnit(0, basicunits->itemText(i));
        });
    });
}

// Four fixed rows, slots 0 to 3, each carrying its slot number and UnitsTypeName. Rows are never
// added or removed; only their values change.
void TZ_goodsaddfrm::buildUnitGrid()
{
    unitRows = new DataSet(this);
    unitRows->OpenMemory(unitFields());
    for (int n = 0; n < 4; ++n)
        unitRows->AppendRow({n, UnitsTypeName(n)});
    unitGrid = new DbGrid(fieldsPanel);
    unitGrid->setObjectName(QStringLiteral("DBGridEh1"));
    const QString priceFormat = GetDianFormat(PubState.PriceDian);
    auto col = [this](const QString& field, const QString& title, int width, bool readOnly,
                      const QString& format = {}) {
        GridColumn c;
        c.FieldName = field;
        c.Title = title;
        c.Width = width;
        c.ReadOnly = readOnly;
        c.DisplayFormat = format;
        return unitGrid->AddColumn(c);
    };
    col(QStringLiteral("UnitsType"), QStringLiteral("单位类型"), 70, true);
    // The unit column is read-only with an edit button, so units are picked and never typed.
    const int unitCol = col(QStringLiteral("Units"), QStringLiteral("计量单位"), 70, true);
    GridColumn u = unitGrid->Column(unitCol);
    u.EditButton = true;
    unitGrid->SetColumn(unitCol, u);
    col(QStringLiteral("Fzsf"), QStringLiteral("换算率"), 60, false, QStringLiteral("#0.00"));
    col(QStringLiteral("Bar"), QStringLiteral("条形码"), 100, false);
    for (int i = 0; i < GoodsPriceCount; ++i)
        col(GoodsPriceCols().at(i), GoodsPriceTitles().at(i), 75, false, priceFormat);
    unitGrid->SetDataSet(unitRows);
    unitGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(unitGrid, &DbGrid::EditButtonClick, this, [this](int) {
        RunAction([this] {
            // Slots above 0 are refused while serial-number management is checked. Slot 0 can be
            // picked in that state.
            const int slot = unitGrid->CurrentRecord();
            if (slot > 0 && IsLocknumRun->isChecked())
                Refuse(QStringLiteral("商品按照序列号管理时不能使用辅助单位！"));
            const QString w = pickWord(QStringLiteral("计量单位"), QStringLiteral("01"));
            if (!w.isEmpty())
                ApplyUnit(slot, w);
        });
    });
    // The menu's only action clears the grid's current row through ClearUnitSlot. The menu deletes
    // itself when closed.
    connect(unitGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        auto* m = new QMenu(this);
        m->setAttribute(Qt::WA_DeleteOnClose);
        connect(m->addAction(QStringLiteral("清除")), &QAction::triggered, this,
                [this] { RunAction([this] { ClearUnitSlot(unitGrid->CurrentRecord()); }); });
        m->popup(unitGrid->viewport()->mapToGlobal(p));
    });
    // Every cell change reaches UnitCellEdited unless m_closing is set. SetUnits and the
    // number-clearing path set it while they write, so the program's own writes do not re-enter
    // the rules.
    connect(unitRows, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& i) {
        if (m_closing || !i.isValid())
            return;
        const QString field = unitRows->FieldName(i.column());
        RunAction([this, i, field] { UnitCellEdited(i.row(), field); });
    });
}

// Builds two identical columns: which = 1 is the front picture and which = 2 the back. Each has an
// image label and add, delete and enlarge buttons, and which selects the byte buffer they act on.
void TZ_goodsaddfrm::buildPictures()
{
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("商品图像"));
    auto* h = new QHBoxLayout(page);
    auto side = [&](const char* title, QLabel*& img, QPushButton*& add, QPushButton*& del,
                    QPushButton*& see, int which) {
        auto* col = new QVBoxLayout;
        col->addWidget(new QLabel(QString::fromUtf8(title), page));
        img = new QLabel(page);
        img->setObjectName(which == 1 ? QStringLiteral("Img1") : QStringLiteral("img2"));
        img->setMinimumSize(240, 240);
        img->setFrameShape(QFrame::StyledPanel);
        img->setAlignment(Qt::AlignCenter);
        col->addWidget(img, 1);
        auto* bl = new QHBoxLayout;
        add = new QPushButton(QStringLiteral("添加"), page);
        del = new QPushButton(QStringLiteral("删除"), page);
        see = new QPushButton(QStringLiteral("放大"), page);
        for (QPushButton* b : {add, del, see}) {
            b->setAutoDefault(false);
            bl->addWidget(b);
        }
        col->addLayout(bl);
        h->addLayout(col);
        connect(add, &QPushButton::clicked, this, [this, which] {
            RunAction([this, which] {
                const QString file = AskOpenFile(
                    QStringLiteral("选择图片"), QString(),
                    QStringLiteral("All (*.jpg *.jpeg);;JPG  File (*.jpg);;JPEG File (*.jpeg)"));
                if (file.isEmpty())
                    return;
                // A file that cannot be opened or does not decode as an image is refused, so an
                // add stores only decodable bytes.
                QFile f(file);
                if (!f.open(QIODevice::ReadOnly))
                    Refuse(QStringLiteral("图片读取失败！"));
                const QByteArray bytes = f.readAll();
                if (QImage::fromData(bytes).isNull())
                    Refuse(QStringLiteral("图片读取失败！"));
                setPhoto(which, bytes);
            });
        });
        connect(del, &QPushButton::clicked, this, [this, which] { setPhoto(which, {}); });
        connect(see, &QPushButton::clicked, this, [this, which] {
            RunAction([this, which] {
                const QByteArray& b = which == 1 ? m_photo : m_photo2;
                if (b.isEmpty())
                    Refuse(QStringLiteral(" 无图像"));
                showPhoto(b);
            });
        });
    };
    side("正面图像", Img1, btAddImg1, btDelImg1, btSeeImg1, 1);
    side("背面图像", img2, btAddImg2, btDelImg2, btSeeImg2, 2);
    // Starting empty disables the delete and enlarge buttons until a picture is set.
    setPhoto(1, {});
    setPhoto(2, {});
}

// The bytes are stored as the picture even if they fail to decode, in which case the label is just
// cleared. The delete and enlarge buttons follow whether bytes exist, not whether they decoded.
void TZ_goodsaddfrm::setPhoto(int which, const QByteArray& bytes)
{
    QLabel* img = which == 1 ? Img1 : img2;
    (which == 1 ? m_photo : m_photo2) = bytes;
    QPixmap pm;
    if (!bytes.isEmpty())
        pm.loadFromData(bytes);
    if (pm.isNull())
        img->clear();
    else
        img->setPixmap(pm.scaled(img->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    (which == 1 ? btDelImg1 : btDelImg2)->setEnabled(!bytes.isEmpty());
    (which == 1 ? btSeeImg1 : btSeeImg2)->setEnabled(!bytes.isEmpty());
}

GoodsUnitSlots TZ_goodsaddfrm::Units() const
{
    GoodsUnitSlots u;
    for (int n = 0; n < 4; ++n) {
        GoodsUnit& s = u[size_t(n)];
        s.units = unitRows->Value(n, QStringLiteral("Units")).toString().trimmed();
        s.fzsf = unitRows->Value(n, QStringLiteral("Fzsf")).toDouble();
        s.bar = unitRows->Value(n, QStringLiteral("Bar")).toString().trimmed();
        for (int i = 0; i < GoodsPriceCount; ++i)
            s.prices[size_t(i)] = unitRows->Value(n, GoodsPriceCols().at(i)).toDouble();
    }
    return u;
}

// Writes all four slots with m_closing set, so the grid's change signal does not treat them as
// edits. The earlier value is restored rather than cleared because callers may already have
// m_closing set. A slot without a unit shows blank factor and prices. The base-unit combo then
// follows slot 0, and a stored unit missing from the word book is added to the combo.
void TZ_goodsaddfrm::SetUnits(const GoodsUnitSlots& u)
{
    const bool was = m_closing;
    m_closing = true; // values set by the program are not edits
    for (int n = 0; n < 4; ++n) {
        const GoodsUnit& s = u[size_t(n)];
        const bool used = !s.units.isEmpty();
        unitRows->SetValue(n, QStringLiteral("Units"), s.units);
        unitRows->SetValue(n, QStringLiteral("Fzsf"), used ? cellNumber(s.fzsf) : QString());
        unitRows->SetValue(n, QStringLiteral("Bar"), s.bar);
        for (int i = 0; i < GoodsPriceCount; ++i)
            unitRows->SetValue(n, GoodsPriceCols().at(i),
                               used ? cellNumber(s.prices[size_t(i)]) : QString());
    }
    m_closing = was;
    const int i = basicunits->findText(u[0].units);
    if (i >= 0) {
        basicunits->setCurrentIndex(i);
    } else if (!u[0].units.isEmpty()) {
        basicunits->addItem(u[0].units);
        basicunits->setCurrentIndex(basicunits->count() - 1);
    } else {
        basicunits->setCurrentIndex(0);
    }
}

// Duplicates are compared ignoring case against the other slots. When slot 0 clashes, the slots
// are written back first so the combo, which the user already switched, shows the stored base unit
// again. The base unit's factor is set to 1.
void TZ_goodsaddfrm::ApplyUnit(int slot, const QString& unit)
{
    if (slot < 0 || slot > 3)
        return;
    const QString w = unit.trimmed();
    GoodsUnitSlots u = Units();
    for (int n = 0; n < 4; ++n)
        if (n != slot && u[size_t(n)].units.compare(w, Qt::CaseInsensitive) == 0) {
            if (slot == 0)
                SetUnits(u); // the list shows the base unit as it was
            Refuse(QStringLiteral("所选计量单位已存在！"));
        }
    u[size_t(slot)].units = w;
    if (slot == 0)
        u[0].fzsf = 1;
    SetUnits(u);
    m_unitsChanged = true;
}

void TZ_goodsaddfrm::ClearUnitSlot(int slot)
{
    if (slot < 0 || slot > 3)
        return;
    // Only the base unit asks for confirmation; a MsgBox result of 1 is the confirming answer, as
    // elsewhere in this file.
    if (slot == 0 &&
        MsgBox(MsgButtons::OkCancel, MsgIcon::Question, QStringLiteral("确认清除基本单位吗！？"),
               QStringLiteral("删除提示")) != 1)
        return;
    GoodsUnitSlots u = Units();
    // The whole slot is reset: unit, factor, bar code and prices.
    u[size_t(slot)] = GoodsUnit{};
    SetUnits(u);
    m_unitsChanged = true;
}

// Handles a user edit of a non-unit cell in slots 0 to 3. A slot without a unit is written back,
// which blanks its factor and prices. Bar codes are checked against other goods, and other cells
// must hold non-negative numbers. With option bit1 on, a base price is spread to the other slots,
// and a factor change on another slot recalculates that slot from m_basePrices.
void TZ_goodsaddfrm::UnitCellEdited(int slot, const QString& field)
{
    if (slot < 0 || slot > 3 || field.compare(QLatin1String("Units"), Qt::CaseInsensitive) == 0)
        return;
    const QString text = unitRows->Value(slot, field).toString().trimmed();
    GoodsUnitSlots u = Units();
    GoodsUnit& s = u[size_t(slot)];
    // A slot without a unit takes nothing; the base factor stays 1.
    if (s.units.isEmpty() ||
        (slot == 0 && field.compare(QLatin1String("Fzsf"), Qt::CaseInsensitive) == 0)) {
        SetUnits(u);
        return;
    }
    m_unitsChanged = true;
    if (field.compare(QLatin1String("Bar"), Qt::CaseInsensitive) == 0) {
        // The typed code is used, or the loaded one when the box is disabled. In Edit mode the
        // loaded code is passed in every case. In Add mode with automatic numbering m_loaded is
        // never filled, so an empty code is passed.
        const QString code = Goodsnum->isEnabled()
                                 ? Goodsnum->text().trimmed()
                                 : m_loaded.value("goodsnum").toString().trimmed();
        if (BarTakenByOtherGoods(
                text, m_mode == EditKind::Edit ? m_loaded.value("goodsnum").toString() : code)) {
            // The rejected bar code is removed from the slot before the refusal.
            s.bar.clear();
            SetUnits(u);
            Refuse(UnitsTypeName(slot) + QStringLiteral("条形码与其他商品条码重复！"));
        }
        return;
    }
    // Numbers only: what is not one is cleared.
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A negative or unparsable text, such as "-3" or "abc", empties only that cell, under
    // m_closing so the clearing does not re-enter this method. An empty text is accepted as it is.
    if (!text.isEmpty() && (!ok || value < 0)) {
        const bool was = m_closing;
        m_closing = true;
        unitRows->SetValue(slot, field, QString());
        m_closing = was;
        return;
    }
    // Prices and factors spread to other slots only when option bit1 is on.
    if (text.isEmpty() || !optionOn(WsOpt::bit1))
        return;
    // col becomes the price column index of the field, or stays -1 for the factor.
    int col = -1;
    for (int i = 0; i < GoodsPriceCount; ++i)
        if (GoodsPriceCols().at(i).compare(field, Qt::CaseInsensitive) == 0)
            col = i;
    if (slot == 0 && col >= 0) {
        // The base prices are remembered so that a later factor edit on another slot can be
        // recalculated from them.
        m_basePrices[size_t(col)] = value;
        PropagateBasePrice(u, col, value);
        SetUnits(u);
    } else if (slot > 0 && field.compare(QLatin1String("Fzsf"), Qt::CaseInsensitive) == 0) {
        PropagateFactor(u, slot, m_basePrices);
        SetUnits(u);
    }
}

// Method index 0 allows serial numbers but clears and locks batch and expiry. Any other index
// clears and locks serial numbers and allows batch and expiry. For a goods in use, serial numbers
// stay enabled only if the method box is enabled. The shelf-life box then follows the expiry
// check.
void TZ_goodsaddfrm::applyCostRule()
{
    const bool moving = HsType->currentIndex() == 0;
    if (moving) {
        IsLocknumRun->setEnabled(HsType->isEnabled() || !m_inUse);
        IsAutoPihao->setChecked(false);
        IsAutoPihao->setEnabled(false);
        IsBZQRun->setChecked(false);
        IsBZQRun->setEnabled(false);
    } else {
        IsLocknumRun->setChecked(false);
        IsLocknumRun->setEnabled(false);
        IsAutoPihao->setEnabled(true);
        IsBZQRun->setEnabled(true);
    }
    Bzq->setEnabled(IsBZQRun->isChecked());
}

// While Autonum is hidden (Edit mode) the placeholder is never set. Turning automatic numbering
// off clears the box only if it still holds the placeholder, so a code typed earlier is kept.
void TZ_goodsaddfrm::applyAutoCode()
{
    if (Autonum->isChecked() && !Autonum->isHidden()) {
        Goodsnum->setText(kAuto);
        Goodsnum->setEnabled(false);
    } else if (Goodsnum->text() == kAuto) {
        Goodsnum->clear();
        Goodsnum->setEnabled(true);
    } else {
        Goodsnum->setEnabled(true);
    }
}

// keepValues true, used for copy-and-add, keeps every field including units and pictures. false
// empties the texts, sets the numbers to 0 and restores the default method. The code box is
// cleared only when not automatic, so the placeholder stays. Focus then goes to the first box the
// operator has to type into.
void TZ_goodsaddfrm::resetForAdd(bool keepValues)
{
    if (!keepValues) {
        for (QLineEdit* e : {Goodsname, py, spec, Pinpai, candi, hw, MrGys, Mrckname, rem, custum1,
                             custum2, custum3})
            e->clear();
        if (!Autonum->isChecked())
            Goodsnum->clear();
        for (QLineEdit* e : {Minstock, Maxstock, Bzq, Bxq})
            e->setText(QStringLiteral("0"));
        m_gysnum.clear();
        m_cknum.clear();
        IsLocknumRun->setChecked(false);
        IsBZQRun->setChecked(false);
        HsType->setCurrentIndex(defaultCostMethod());
        SetUnits(GoodsUnitSlots{});
        m_basePrices = {};
        setPhoto(1, {});
        setPhoto(2, {});
    }
    applyCostRule();
    // After a reset the unit rows count as unchanged. Save still sends the units when adding.
    m_unitsChanged = false;
    if (Autonum->isChecked()) {
        Goodsname->setFocus();
        Goodsname->setCursorPosition(Goodsname->text().size());
    } else {
        Goodsnum->setFocus();
        Goodsnum->setCursorPosition(Goodsnum->text().size());
    }
}

// Loads the goods whose Autoid is in row m_row of the caller's rows; with no caller it reads
// Autoid 0. An empty read reports the problem, sets LoadFailed and rejects with m_closing set, so
// no save prompt appears.
void TZ_goodsaddfrm::fillRecord()
{
    m_autoid = m_caller ? m_caller->Value(m_row, QStringLiteral("Autoid")).toLongLong() : 0;
    m_loaded = ReadMasterRow(GoodsKind(), m_autoid);
    if (m_loaded.isEmpty()) {
        ShowInfo(QStringLiteral("商品资料读取失败，可能被其他用户删除，请点击刷新按钮重新选择！"));
        LoadFailed = true;
        m_closing = true;
        reject();
        return;
    }
    // Stored columns are looked up in lower case: "GoodsSortnum" reads the key "goodssortnum".
    // Values are trimmed.
    auto v = [this](const char* c) {
        return m_loaded.value(QString::fromLatin1(c).toLower()).toString().trimmed();
    };
    const QString code = v("Goodsnum");
    Goodsnum->setText(code);
    Goodsname->setText(v("Goodsname"));
    py->setText(v("Py")); // after the name, which proposes initials
    spec->setText(v("spec"));
    // A goods with no stored category is shown under the root "00".
    m_sortnum = v("GoodsSortnum").isEmpty() ? QStringLiteral("00") : v("GoodsSortnum");
    GSortname->setText(sortNameOf(m_sortnum));
    Minstock->setText(FixNumText(v("Minstock")));
    Maxstock->setText(FixNumText(v("Maxstock")));
    m_gysnum = v("Mrgysnum");
    MrGys->setText(v("Mrgys"));
    m_cknum = v("Mrcknum");
    Mrckname->setText(v("Mrckname"));
    Pinpai->setText(v("Pinpai"));
    candi->setText(v("candi"));
    hw->setText(v("hw"));
    // The combo is first cut back to two entries, and method 2 gets its own item only for a goods
    // that stores it, so moving between records does not add duplicates. qBound keeps any other
    // stored method inside the list: 5 with two items selects index 1.
    const int method = v("Hstypenum").toInt();
    // A method the dialog does not offer (first in, first out) is shown as
    // stored and cannot be changed here.
    if (HsType->count() > 2)
        HsType->removeItem(2);
    if (method == 2)
        HsType->addItem(GoodsCostMethodName(2));
    HsType->setCurrentIndex(qBound(0, method, HsType->count() - 1));
    IsAutoPihao->setChecked(v("IsAutoPihao").toInt() != 0);
    IsLocknumRun->setChecked(v("IsLocknumRun").toInt() != 0);
    IsBZQRun->setChecked(v("IsBzqRun").toInt() != 0);
    // Shelf-life days are shown only when expiry management is on; otherwise the box shows 0.
    Bzq->setText(IsBZQRun->isChecked() ? FixNumText(v("Bzq")) : QStringLiteral("0"));
    Bxq->setText(FixNumText(v("Bxq")));
    // Remarks and custom fields keep their spaces; the texts above were trimmed by v.
    rem->setText(m_loaded.value(QStringLiteral("rem")).toString());
    custum1->setText(m_loaded.value(QStringLiteral("custum1")).toString());
    custum2->setText(m_loaded.value(QStringLiteral("custum2")).toString());
    custum3->setText(m_loaded.value(QStringLiteral("custum3")).toString());
    setPhoto(1, m_loaded.value(QStringLiteral("photo")).toByteArray());
    setPhoto(2, m_loaded.value(QStringLiteral("photo2")).toByteArray());
    const GoodsUnitSlots u = ReadGoodsUnits(code);
    SetUnits(u);
    // m_basePrices starts from the stored base slot, so spreading works before any base price is
    // typed again.
    for (int i = 0; i < GoodsPriceCount; ++i)
        m_basePrices[size_t(i)] = u[0].prices[size_t(i)];
    // What a goods in use keeps: its code, costing method and serial flag.
    m_inUse = GoodsInUse(code);
    // A code starting with "GS", or a goods in use, cannot be recoded. The method is locked when
    // the goods is in use or stores method 2.
    const bool codeLocked = code.startsWith(QLatin1String("GS"), Qt::CaseInsensitive) || m_inUse;
    Goodsnum->setEnabled(!codeLocked);
    HsType->setEnabled(!m_inUse && method != 2);
    applyCostRule();
    // Set after applyCostRule, which could have enabled it: serial numbers stay editable only for
    // method 0 on a goods not in use.
    IsLocknumRun->setEnabled(!m_inUse && method == 0);
    // The writes made while loading count as no change.
    m_unitsChanged = false;
    updateMoveButtons();
}

// First and previous are enabled past row 0, next and last before the final row. With no caller or
// no rows, n - 1 is -1 and all four buttons are disabled.
void TZ_goodsaddfrm::updateMoveButtons()
{
    const int n = m_caller ? m_caller->RecordCount() : 0;
    btfirst->setEnabled(m_row > 0);
    btUp->setEnabled(m_row > 0);
    btdown->setEnabled(m_row < n - 1);
    btlast->setEnabled(m_row < n - 1);
}

namespace {

// The record a default box names, by code or name. The box shows what the
// goods has stored, so a record deactivated since is still found; a text
// that names nothing empties the box.
void resolveDefaultBox(QLineEdit* box, QString& code, MasterLookup::Kind kind)
{
    const MasterLookup::Found f =
        MasterLookup::FindTyped(DmFrm->ADOConnMain, kind, box->text(),
                                MasterLookup::Deactivated::Match, MasterLookup::Initials::Ignore);
    // The code is overwritten even when the box is empty, so emptying the box also drops the
    // stored code.
    code = f.code;
    if (!box->text().trimmed().isEmpty())
        box->setText(f.name);
}

} // namespace

void TZ_goodsaddfrm::resolveSupplier()
{
    resolveDefaultBox(MrGys, m_gysnum, MasterLookup::Kind::Gys);
}

void TZ_goodsaddfrm::resolveWarehouse()
{
    resolveDefaultBox(Mrckname, m_cknum, MasterLookup::Kind::Ck);
}

// In Add mode a change is any filled text box, a typed code, a changed category, nonzero stock
// limits or a non-default method; py is not checked because it follows the name. In Edit mode
// trimmed texts are compared with the loaded row, a stored empty category equals "00", and stock
// limits are compared as numbers. A disabled code box is skipped.
bool TZ_goodsaddfrm::Modified() const
{
    if (m_unitsChanged)
        return true;
    if (m_mode == EditKind::Add) {
        for (const QLineEdit* e :
             {Goodsname, spec, MrGys, Pinpai, candi, hw, rem, custum1, custum2, custum3})
            if (!e->text().trimmed().isEmpty())
                return true;
        if (Goodsnum->isEnabled() && !Goodsnum->text().trimmed().isEmpty())
            return true;
        if (m_sortnum != m_givenCategory)
            return true;
        if (Minstock->text().toDouble() != 0 || Maxstock->text().toDouble() != 0)
            return true;
        return HsType->currentIndex() != defaultCostMethod();
    }
    // After a failed load nothing counts as modified.
    if (m_loaded.isEmpty())
        return false;
    auto differs = [this](const QLineEdit* e, const char* col) {
        return e->text().trimmed() !=
               m_loaded.value(QString::fromLatin1(col).toLower()).toString().trimmed();
    };
    if (Goodsnum->isEnabled() && differs(Goodsnum, "Goodsnum"))
        return true;
    if (differs(Goodsname, "Goodsname") || differs(spec, "spec") || differs(MrGys, "Mrgys") ||
        differs(Pinpai, "Pinpai") || differs(candi, "candi") || differs(hw, "hw") ||
        differs(rem, "rem") || differs(custum1, "custum1") || differs(custum2, "custum2") ||
        differs(custum3, "custum3"))
        return true;
    if (m_sortnum != m_loaded.value(QStringLiteral("goodssortnum")).toString().trimmed() &&
        !(m_sortnum == QLatin1String("00") &&
          m_loaded.value(QStringLiteral("goodssortnum")).toString().trimmed().isEmpty()))
        return true;
    if (Minstock->text().toDouble() != m_loaded.value(QStringLiteral("minstock")).toDouble() ||
        Maxstock->text().toDouble() != m_loaded.value(QStringLiteral("maxstock")).toDouble())
        return true;
    if (HsType->currentIndex() != m_loaded.value(QStringLiteral("hstypenum")).toInt())
        return true;
    return IsBZQRun->isChecked() != (m_loaded.value(QStringLiteral("isbzqrun")).toInt() != 0);
}

bool TZ_goodsaddfrm::Save()
{
    // Commits the grid's open editor so its value reaches unitRows. The numbers are normalised and
    // both default boxes resolved to codes before the request is built.
    unitGrid->PostEdit();
    for (QLineEdit* e : {Bxq, Bzq, Maxstock, Minstock})
        e->setText(FixNumText(e->text()));
    resolveWarehouse();
    resolveSupplier();
    GoodsSaveRequest r;
    r.adding = m_mode == EditKind::Add;
    r.autoid = m_autoid;
    r.loaded = m_loaded;
    r.autoCode = r.adding && Autonum->isChecked();
    // With automatic numbering the code is sent empty and r.autoCode tells SaveGoods to assign
    // one. In Edit mode a disabled code box sends the loaded code, not the text shown.
    r.code = r.autoCode ? QString() : Goodsnum->text();
    if (!r.adding && !Goodsnum->isEnabled())
        r.code = m_loaded.value(QStringLiteral("goodsnum")).toString();
    r.name = Goodsname->text();
    const QString sortText = GSortname->text().trimmed();
    // A blank category or the label "全部商品" is saved as the root "00".
    if (sortText.isEmpty() || sortText == QLatin1String("全部商品"))
        m_sortnum = QStringLiteral("00");
    r.sortnum = m_sortnum;
    r.sortname = sortText;
    r.hstypenum = HsType->currentIndex();
    r.isLocknumRun = IsLocknumRun->isChecked();
    r.isAutoPihao = IsAutoPihao->isChecked();
    r.isBzqRun = IsBZQRun->isChecked();
    r.values = {{"spec", spec->text()},
                {"Minstock", Minstock->text().toDouble()},
                {"Maxstock", Maxstock->text().toDouble()},
                {"Pinpai", Pinpai->text()},
                {"candi", candi->text()},
                {"hw", hw->text()},
                {"Mrgysnum", m_gysnum},
                {"Mrgys", MrGys->text()},
                {"Mrcknum", m_cknum},
                {"Mrckname", Mrckname->text()},
                {"Bzq", Bzq->text().toInt()},
                {"Bxq", Bxq->text().toInt()},
                {"py", py->text()},
                {"rem", rem->text()},
                {"custum1", custum1->text()},
                {"custum2", custum2->text()},
                {"custum3", custum3->text()}};
    // xsStopDay has no field in the dialog, so the loaded value goes back unchanged; it is 0 in
    // Add mode, where nothing is loaded.
    r.values.insert(QStringLiteral("xsStopDay"),
                    m_loaded.value(QStringLiteral("xsstopday")).toInt());
    r.photo = m_photo;
    r.photo2 = m_photo2;
    r.units = Units();
    // Units are always sent as changed when adding.
    r.unitsChanged = r.adding || m_unitsChanged;
    GoodsSaveOutcome o = SaveGoods(r);
    // A same-name outcome asks the operator. Yes (1) sends the request again with sameNameAccepted
    // set, and the second outcome goes through the checks below. No returns to the name box.
    if (o.kind == GoodsSaveOutcome::SameName) {
        if (MsgBox(MsgButtons::YesNo, MsgIcon::Question, o.message, QStringLiteral("提示信息")) !=
            1) {
            Goodsname->setFocus();
            return false;
        }
        r.sameNameAccepted = true;
        o = SaveGoods(r);
    }
    if (o.kind == GoodsSaveOutcome::Refused) {
        ShowInfo(o.message);
        // o.focus is an object name, like those set on the fields in buildFields. A name that
        // matches no child moves no focus.
        if (auto* w = findChild<QWidget*>(o.focus))
            w->setFocus();
        return false;
    }
    // A failed save reports the error and closes without the save prompt.
    if (o.kind == GoodsSaveOutcome::Failed) {
        ShowInfo(o.message);
        m_closing = true;
        reject();
        return false;
    }
    SavedCode = o.code;
    ResultText = o.code;
    // After an edit the caller's rows are queried again and the record reloaded, so m_loaded and
    // the change flags match what was stored.
    if (m_mode == EditKind::Edit) {
        Saved = true;
        if (m_caller)
            m_caller->Requery();
        fillRecord();
        return true;
    }
    if (m_caller)
        m_caller->Requery();
    // cb2 keeps the values for a copy; cb1 alone clears them. With neither checked the form is
    // left as it is, because onSave then closes it.
    if (cb2->isChecked()) {
        resetForAdd(true);
    } else if (cb1->isChecked()) {
        resetForAdd(false);
    }
    return true;
}

void TZ_goodsaddfrm::onSave()
{
    if (!Save())
        return;
    // Edit mode always closes after a successful save. Add mode stays open while either
    // continuous-add box is checked.
    if (m_mode == EditKind::Edit || (!cb1->isChecked() && !cb2->isChecked())) {
        m_closing = true;
        accept();
    }
}

void TZ_goodsaddfrm::Move(int to)
{
    // Nothing happens without caller rows. For a modified record, answering No discards the
    // changes, while a failed save cancels the move.
    if (!m_caller || m_caller->RecordCount() == 0)
        return;
    if (Modified()) {
        const int a =
            MsgBox(MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("商品资料已修改是否保存！"),
                   QStringLiteral("保存提示"));
        if (a == 1 && !Save())
            return;
    }
    const int last = m_caller->RecordCount() - 1;
    // The target row is clamped to the caller's rows: previous from row 0 stays at 0, and next
    // from the last row stays there.
    switch (to) {
    case 0:
        m_row = 0;
        break;
    case 1:
        m_row = qMax(0, m_row - 1);
        break;
    case 2:
        m_row = qMin(last, m_row + 1);
        break;
    default:
        m_row = last;
    }
    fillRecord();
}

void TZ_goodsaddfrm::closeEvent(QCloseEvent* e)
{
    // With m_closing set (accept, reject or a second pass) the close goes straight through without
    // asking.
    if (m_closing) {
        TBaseModZlAddfrm::closeEvent(e);
        return;
    }
    bool mayClose = true;
    RunAction([&] {
        if (!Modified())
            return;
        if (MsgBox(MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("商品资料已修改是否保存！"),
                   QStringLiteral("保存提示")) != 1)
            return;
        // A successful save in Add mode with a continuous-add box checked still blocks the close,
        // because the form then stays ready for the next goods. A failed save also blocks it;
        // answering No closes without saving.
        mayClose = Save() && (m_mode == EditKind::Edit || (!cb1->isChecked() && !cb2->isChecked()));
    });
    if (!mayClose) {
        e->ignore();
        return;
    }
    m_closing = true;
    TBaseModZlAddfrm::closeEvent(e);
}

QString TZ_goodsaddfrm::pickCategory(QString& sortname)
{
    QString code;
    // The code is empty when the picker is cancelled, and the Sellb handler then leaves the
    // category unchanged.
    SelectSort(QStringLiteral("GS"), sortname, code);
    return code;
}

// Units "01", brands "13", origins "14", locations "15".
QString TZ_goodsaddfrm::pickWord(const QString& caption, const QString& typenum)
{
    QString w;
    SelectWord(objectName(), caption, typenum, w);
    return w;
}

void TZ_goodsaddfrm::pickSupplier()
{
    QString name, code;
    SelectGys(0, name, code);
    // An empty code leaves the current supplier and its text untouched.
    if (code.isEmpty())
        return;
    m_gysnum = code;
    MrGys->setText(name);
}

void TZ_goodsaddfrm::pickWarehouse()
{
    const QString code = SelectCk(objectName());
    if (code.isEmpty())
        return;
    m_cknum = code;
    // The warehouse name is read back from Z_Ck by the chosen code and trimmed.
    Mrckname->setText(ScalarOn(DmFrm->ADOConnMain,
                               QStringLiteral("SELECT ckname FROM Z_Ck WHERE cknum = ?"), {code})
                          .toString()
                          .trimmed());
}

void TZ_goodsaddfrm::showPhoto(const QByteArray& bytes)
{
    ShowPhoto(QImage::fromData(bytes));
}

QString EditGoods(DataSet* callerRows, int row, EditKind mode, const QString& callerName,
                  bool autoNumber, const QString& categoryCode)
{
    // Construction already loads an Edit record. A failed load returns an empty code without
    // showing the dialog; otherwise the result is the code of the last save, empty if there was
    // none.
    TZ_goodsaddfrm f(callerRows, row, mode, callerName, autoNumber, categoryCode);
    if (f.LoadFailed)
        return {};
    ExecDialog(f);
    return f.SavedCode;
}
