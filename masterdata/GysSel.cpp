/*
 * Supplier picker and supplier advanced search. The picker gives MasterSelFrm four search types,
 * each with the columns it matches, fills the category tree and lists at once. The search dialog
 * builds a SearchSql on Z_Gys from its boxes and hands it back to FindGysWhere.
 */
#include "GysForms.h"

#include "DialogExec.h"
#include "GridLayout.h"
#include "MasterTree.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {
// The category last chosen with the search's button, for the whole run.
QString g_gysFindSortnum;
} // namespace

// Each search type names the columns its text is matched against; the first one matches code, "py"
// and name.
TSel_gysfrm::TSel_gysfrm(int multi, QWidget* parent)
    : MasterSelFrm(GysKind(), QStringLiteral("gys"), multi,
                   {{QStringLiteral("按编码/名称/助记码"), {"gysnum", "py", "gysname"}},
                    {QStringLiteral("按联系人"), {"lxman"}},
                    {QStringLiteral("按电话/手机"), {"tel", "phone"}},
                    {QStringLiteral("按地址"), {"Address"}}},
                   {}, parent)
{
    setObjectName(QStringLiteral("TSel_gysfrm"));
    setWindowTitle(QStringLiteral("供应商选择"));
    ModKey = QStringLiteral("sel_gys");
    ModName = QStringLiteral("供应商选择");
    Btadd->setText(QStringLiteral("新增供应商"));
    LoadGridCols(grid, QStringLiteral("sel"), QStringLiteral("sel_gys"), false, 0);
    FillCategoryTree(categoryTree, m_kind.sortMod, QStringLiteral("全部供应商"));
    ListRows();
}

qint64 TSel_gysfrm::addRecord(const QTreeWidgetItem* n)
{
    return EditGys(EditKind::Add, 0, windowTitle(), NodeSortnum(n), AutoNumberOption());
}

void SelectGys(int multi, QString& name, QString& code)
{
    TSel_gysfrm f(multi);
    RunMasterPicker(f, multi, name, code);
}

TFindGj_gysfrm::TFindGj_gysfrm(QWidget* parent) : TBaseModFindGjfrm(parent)
{
    setObjectName(QStringLiteral("TFindGj_gysfrm"));
    setWindowTitle(QStringLiteral("供应商资料高级查询"));
    resize(476, 392);
    dateRangePanel->hide();
    auto* boxes = new FieldRows(fieldsPanel);
    // The code range buttons open a single-choice supplier picker and return its code, empty when
    // nothing was chosen.
    std::tie(scode, ecode) = boxes->CodeRange("供应商编码", "sgysnum", "egysnum", [] {
        QString n, c;
        SelectGys(0, n, c);
        return c;
    });
    name = boxes->Box("gysname");
    sort = boxes->Box("gyssort");
    xysum = boxes->Box("xysum");
    boxes->Row("供应商名称", name);
    boxes->Row("类别", sort);
    boxes->Row("信誉额度", xysum);
    xysum->setValidator(MoneyValidator(this));
    // The operator list of the base serves as "操 作 员".
    connect(sort, &QLineEdit::textEdited, this, [](const QString& t) {
        if (t.trimmed().isEmpty())
            g_gysFindSortnum.clear();
    });
    connect(btclear, &QPushButton::clicked, this, [boxes] { boxes->Clear(); });
    scode->setFocus();
}

void TFindGj_gysfrm::onSearch()
{
    SearchSql q(QStringLiteral("Z_Gys"));
    q.Range(QStringLiteral("gysnum"), scode->text(), ecode->text());
    q.Equal(QStringLiteral("gysname"), name->text());
    // The category filter is a prefix match on the remembered code, so subcategories are included;
    // it applies only while the box has text.
    if (!sort->text().trimmed().isEmpty())
        q.StartsWith(QStringLiteral("GysSortnum"), g_gysFindSortnum);
    // Credit limit is compared as an exact number.
    if (!xysum->text().trimmed().isEmpty())
        q.Equal(QStringLiteral("xysum"), QVariant(xysum->text().toDouble()));
    q.Equal(QStringLiteral("CreateCzy"), czy->currentText());
    Result = q.OrderBy(QStringLiteral("gysnum"));
    IsOk = 1;
    accept();
}

SqlWithBinds FindGysWhere(const QString& paraText)
{
    TFindGj_gysfrm f;
    f.CallFrom = paraText;
    ExecDialog(f);
    // A cancelled search returns an empty SqlWithBinds.
    return f.IsOk ? f.Result : SqlWithBinds{};
}
