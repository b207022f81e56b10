#include "KhForms.h"

#include "CategoryForms.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "GridLayout.h"
#include "MasterTree.h"
#include "PubState.h"
#include "SqlDialect.h"
#include "SysPub.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

namespace {

// The find types of the picker and the columns they search.
struct FindType
{
    const char* caption;
    QStringList columns;
};
const std::vector<FindType>& findTypes()
{
    static const std::vector<FindType> t{
        {"按编码/名称/助记码", {"khnum", "py", "khname"}},
        {"按联系人", {"lxman"}},
        {"按电话/手机", {"tel", "phone"}},
        {"按地址", {"address"}},
    };
    return t;
}

const QString kBal = QStringLiteral(", ROUND(COALESCE(YsSum,0)-COALESCE(YusSum,0),4) AS Bal1");

// The category last chosen with the search's button, for the whole run.
QString g_findSortnum;

} // namespace

TSel_khfrm::TSel_khfrm(int multi, QWidget* parent) : TBaseModSelfrm(parent), m_multi(multi)
{
    setObjectName(QStringLiteral("TSel_khfrm"));
    setWindowTitle(QStringLiteral("客户选择"));
    ModKey = QStringLiteral("sel_kh");
    ModName = QStringLiteral("客户选择");
    setFixedSize(690, 450);
    for (const FindType& f : findTypes())
        Findtype->addItem(QString::fromUtf8(f.caption));
    LoadGridCols(grid, QStringLiteral("sel"), QStringLiteral("sel_kh"), false, 0);
    grid->setToolTip(QStringLiteral("双击鼠标左键选择"));
    BtMore->setVisible(multi != 0);
    Btadd->setVisible(multi == 0);
    Btaddlb->setVisible(multi == 0);
    FillCategoryTree(categoryTree, QStringLiteral("KH"), QStringLiteral("全部客户"));
    connect(categoryTree, &QTreeWidget::currentItemChanged, this, [this] {
        const QSignalBlocker b(Findtj);
        Findtj->clear();
        RunAction([this] { ListRows(); });
    });
    connect(Findtj, &QLineEdit::textChanged, this, [this] { RunAction([this] { ListRows(); }); });
    ListRows();
}

void TSel_khfrm::ListRows()
{
    // Deactivated customers never reach a bill: the find box leaves them out
    // as the tree listing does.
    SqlWithBinds q = MasterListSql(KhKind(), NodeSortnum(categoryTree->currentItem()), {}, kBal);
    const QString text = Findtj->text().trimmed();
    const int t = qMax(0, Findtype->currentIndex());
    if (!text.isEmpty()) {
        QStringList ors;
        const QString like = Dialect::LikeCI(Dialect::Of(DmFrm->ADOConnMain));
        for (const QString& c : findTypes().at(size_t(t)).columns) {
            ors << QStringLiteral("COALESCE(%1,'') %2 ? ESCAPE '\\'").arg(c, like);
            q.binds << LikeAnywhere(text);
        }
        q.sql.replace(QStringLiteral(" ORDER BY "), QStringLiteral(" AND (") +
                                                        ors.join(QStringLiteral(" OR ")) +
                                                        QStringLiteral(") ORDER BY "));
    }
    ADOQuery1->Open(q.sql, q.binds);
}

void TSel_khfrm::onSelect()
{
    const int r = grid->CurrentRecord();
    if (r >= 0 && !ADOQuery1->IsEmpty()) {
        Code = ADOQuery1->Value(r, QStringLiteral("khnum")).toString().trimmed();
        Name = ADOQuery1->Value(r, QStringLiteral("khname")).toString().trimmed();
        IsOk = 1;
    }
    accept();
}

void TSel_khfrm::onAdd()
{
    // The same right as adding from the list.
    CheckRight(QStringLiteral("kh"), Right::Isadd);
    QTreeWidgetItem* n = categoryTree->currentItem();
    const bool autoNo = DmFrm->ADOSysCF.IsOpen() && DmFrm->ADOSysCF.Bool(WsOpt::IsZlAddAutonum);
    const qint64 id =
        EditKh(EditKind::Add, 0, windowTitle(), NodeSortnum(n), n ? n->text(0) : QString(), autoNo);
    if (!id)
        return;
    ListRows();
    SelectAutoid(grid, id);
}

void TSel_khfrm::onAddCategory()
{
    AddCategoryFromPicker(categoryTree, QStringLiteral("KH"), windowTitle());
}

void TSel_khfrm::onMultiSelect()
{
    grid->PostEdit();
    PubState.SelCodes.clear();
    for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
        if (ADOQuery1->Value(r, QStringLiteral("Sel")).toInt() != 0)
            PubState.SelCodes << ADOQuery1->Value(r, QStringLiteral("khnum")).toString().trimmed();
    PubState.SelCodeCount = int(PubState.SelCodes.size());
    accept();
}

void SelectKh(int multi, QString& name, QString& code)
{
    name.clear();
    code.clear();
    if (multi != 0) {
        PubState.SelCodes.clear();
        PubState.SelCodeCount = 0;
    }
    TSel_khfrm f(multi);
    ExecDialog(f);
    if (multi == 0 && f.IsOk) {
        code = f.Code;
        name = f.Name;
    }
}

TFindGj_Khfrm::TFindGj_Khfrm(QWidget* parent) : TBaseModFindGjfrm(parent)
{
    setObjectName(QStringLiteral("TFindGj_Khfrm"));
    setWindowTitle(QStringLiteral("客户资料高级查询"));
    resize(476, 392);
    dateRangePanel->hide();
    auto* g = new QGridLayout(fieldsPanel);
    auto edit = [this](const char* object) {
        auto* e = new QLineEdit(fieldsPanel);
        e->setObjectName(QLatin1String(object));
        return e;
    };
    scode = edit("skhnum");
    ecode = edit("ekhnum");
    name = edit("khname");
    sort = edit("khsort");
    area = edit("Area");
    hytype = edit("Hytype");
    xysum = edit("xysum");
    grade = new QComboBox(fieldsPanel);
    grade->setObjectName(QStringLiteral("Grade"));
    grade->addItem(QString());
    grade->addItems(KhGrades());
    int row = 0;
    auto add = [&](const char* label, QWidget* w, const char* label2 = nullptr,
                   QWidget* w2 = nullptr) {
        g->addWidget(new QLabel(QString::fromUtf8(label), fieldsPanel), row, 0);
        g->addWidget(w, row, 1);
        if (w2) {
            g->addWidget(new QLabel(QString::fromUtf8(label2), fieldsPanel), row, 2);
            g->addWidget(w2, row, 3);
        }
        ++row;
    };
    auto* pickS = new QPushButton(QStringLiteral("..."), fieldsPanel);
    auto* pickE = new QPushButton(QStringLiteral("..."), fieldsPanel);
    auto pick = [](QLineEdit* target) {
        return [target] {
            RunAction([target] {
                QString n, c;
                SelectKh(0, n, c);
                if (!c.isEmpty())
                    target->setText(c);
            });
        };
    };
    connect(pickS, &QPushButton::clicked, this, pick(scode));
    connect(pickE, &QPushButton::clicked, this, pick(ecode));
    add("客户编码", scode, "", pickS);
    add("至", ecode, "", pickE);
    add("客户名称", name);
    add("类别", sort);
    add("区域", area, "行业", hytype);
    add("信誉额度", xysum, "客户等级", grade);
    xysum->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\d*\\.?\\d{0,2}$")), this));
    // The operator list of the base serves as "录 入 员".
    g->addWidget(new QLabel(QStringLiteral("录 入 员"), fieldsPanel), row, 0);
    connect(sort, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t.trimmed().isEmpty())
            g_findSortnum.clear();
    });
    connect(btclear, &QPushButton::clicked, this, [this] {
        for (QLineEdit* e : {scode, ecode, name, sort, area, hytype, xysum})
            e->clear();
        grade->setCurrentIndex(0);
    });
    scode->setFocus();
}

void TFindGj_Khfrm::onSearch()
{
    SqlWithBinds r;
    r.sql = QStringLiteral("SELECT * FROM Z_Kh WHERE 1=1");
    // A code range with one bound is open on the other side.
    if (!scode->text().trimmed().isEmpty()) {
        r.sql += QStringLiteral(" AND khnum>=?");
        r.binds << scode->text().trimmed();
    }
    if (!ecode->text().trimmed().isEmpty()) {
        r.sql += QStringLiteral(" AND khnum<=?");
        r.binds << ecode->text().trimmed();
    }
    auto eq = [&r](const char* col, const QString& v) {
        if (v.trimmed().isEmpty())
            return;
        r.sql += QStringLiteral(" AND %1=?").arg(QLatin1String(col));
        r.binds << v.trimmed();
    };
    eq("khname", name->text());
    if (!sort->text().trimmed().isEmpty() && !g_findSortnum.isEmpty()) {
        r.sql += QStringLiteral(" AND khsortnum LIKE ? ESCAPE '\\'");
        r.binds << LikeStartsWith(g_findSortnum);
    }
    eq("Area", area->text());
    eq("Hytype", hytype->text());
    eq("Grade", grade->currentText());
    if (!xysum->text().trimmed().isEmpty()) {
        r.sql += QStringLiteral(" AND xysum=?");
        r.binds << xysum->text().toDouble();
    }
    eq("CreateCzy", czy->currentText());
    r.sql += QStringLiteral(" ORDER BY khnum");
    Result = r;
    IsOk = 1;
    accept();
}

SqlWithBinds FindKhWhere(const QString& paraText)
{
    TFindGj_Khfrm f;
    f.CallFrom = paraText;
    ExecDialog(f);
    return f.IsOk ? f.Result : SqlWithBinds{};
}
