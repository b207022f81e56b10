/*
 * Holds the customer picker and the customer search dialog. TSel_khfrm gives MasterSelFrm the
 * customer kind, the right key "kh", four find modes and the Bal1 column, and SelectKh runs it
 * modally through RunMasterPicker. TFindGj_Khfrm lays out its boxes with FieldRows, and onSearch
 * builds a SearchSql on Z_Kh into Result and sets IsOk. FindKhWhere hands Result back only then.
 * g_khFindSortnum lives for the whole run and is shared between the category box and onSearch.
 */
#include "KhForms.h"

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

// The balance is the receivable minus the advance, with a null counted as 0, rounded to 4 places.
// For example, YsSum 100 and a null YusSum give 100. The leading comma is there because the text
// is appended to the picker's select list.
const QString kBal = QStringLiteral(", ROUND(COALESCE(YsSum,0)-COALESCE(YusSum,0),4) AS Bal1");

// The category last chosen with the search's button, for the whole run.
QString g_khFindSortnum;

} // namespace

TSel_khfrm::TSel_khfrm(int multi, QWidget* parent)
    : MasterSelFrm(KhKind(), QStringLiteral("kh"), multi,
                   {{QStringLiteral("按编码/名称/助记码"), {"khnum", "py", "khname"}},
                    {QStringLiteral("按联系人"), {"lxman"}},
                    {QStringLiteral("按电话/手机"), {"tel", "phone"}},
                    {QStringLiteral("按地址"), {"address"}}},
                   kBal, parent)
{
    setObjectName(QStringLiteral("TSel_khfrm"));
    setWindowTitle(QStringLiteral("客户选择"));
    ModKey = QStringLiteral("sel_kh");
    ModName = QStringLiteral("客户选择");
    LoadGridCols(grid, QStringLiteral("sel"), QStringLiteral("sel_kh"), false, 0);
    FillCategoryTree(categoryTree, m_kind.sortMod, QStringLiteral("全部客户"));
    ListRows();
}

// A customer added from the picker takes the selected node's category, or an empty name when no
// node is selected. The numbering follows the system option, because the picker has no 自动编码 box.
qint64 TSel_khfrm::addRecord(const QTreeWidgetItem* n)
{
    return EditKh(EditKind::Add, 0, windowTitle(), NodeSortnum(n), n ? n->text(0) : QString(),
                  AutoNumberOption());
}

void SelectKh(int multi, QString& name, QString& code)
{
    // The picker lives on the stack for exactly one modal run.
    TSel_khfrm f(multi);
    RunMasterPicker(f, multi, name, code);
}

TFindGj_Khfrm::TFindGj_Khfrm(QWidget* parent) : TBaseModFindGjfrm(parent)
{
    setObjectName(QStringLiteral("TFindGj_Khfrm"));
    setWindowTitle(QStringLiteral("客户资料高级查询"));
    resize(476, 392);
    dateRangePanel->hide();
    auto* boxes = new FieldRows(fieldsPanel);
    // Both "..." buttons open the single-choice picker. A picked code fills that box, and a
    // cancelled pick leaves the box as it was.
    std::tie(scode, ecode) = boxes->CodeRange("客户编码", "skhnum", "ekhnum", [] {
        QString n, c;
        SelectKh(0, n, c);
        return c;
    });
    name = boxes->Box("khname");
    sort = boxes->Box("khsort");
    area = boxes->Box("Area");
    hytype = boxes->Box("Hytype");
    xysum = boxes->Box("xysum");
    grade = new QComboBox(fieldsPanel);
    grade->setObjectName(QStringLiteral("Grade"));
    // The blank first item lets the grade be left unset, and the clear button returns the combo to
    // it.
    grade->addItem(QString());
    grade->addItems(KhGrades());
    boxes->Row("客户名称", name);
    boxes->Row("类别", sort);
    boxes->Row("区域", area, "行业", hytype);
    boxes->Row("信誉额度", xysum, "客户等级", grade);
    xysum->setValidator(MoneyValidator(this));
    // The operator list of the base serves as "录 入 员".
    boxes->Row("录 入 员", nullptr);
    // Erasing the category text also drops the stored category number, so a later search does not
    // filter by a category that is no longer shown.
    connect(sort, &QLineEdit::textEdited, this, [](const QString& t) {
        if (t.trimmed().isEmpty())
            g_khFindSortnum.clear();
    });
    connect(btclear, &QPushButton::clicked, this, [this, boxes] {
        boxes->Clear();
        grade->setCurrentIndex(0);
    });
    scode->setFocus();
}

void TFindGj_Khfrm::onSearch()
{
    SearchSql q(QStringLiteral("Z_Kh"));
    q.Range(QStringLiteral("khnum"), scode->text(), ecode->text());
    q.Equal(QStringLiteral("khname"), name->text());
    // The box's text decides only whether the filter applies. The filter itself matches every
    // khsortnum that starts with the stored g_khFindSortnum.
    if (!sort->text().trimmed().isEmpty())
        q.StartsWith(QStringLiteral("khsortnum"), g_khFindSortnum);
    q.Equal(QStringLiteral("Area"), area->text());
    q.Equal(QStringLiteral("Hytype"), hytype->text());
    q.Equal(QStringLiteral("Grade"), grade->currentText());
    // An empty box adds no filter. Otherwise the text is compared as a number, for example "12.5"
    // becomes 12.5.
    if (!xysum->text().trimmed().isEmpty())
        q.Equal(QStringLiteral("xysum"), QVariant(xysum->text().toDouble()));
    q.Equal(QStringLiteral("CreateCzy"), czy->currentText());
    Result = q.OrderBy(QStringLiteral("khnum"));
    // IsOk is set before accept, and only here, which is what tells FindKhWhere to use Result.
    IsOk = 1;
    accept();
}

SqlWithBinds FindKhWhere(const QString& paraText)
{
    TFindGj_Khfrm f;
    f.CallFrom = paraText;
    ExecDialog(f);
    // Any close other than a search returns an empty SqlWithBinds, which the list takes as
    // cancelled.
    return f.IsOk ? f.Result : SqlWithBinds{};
}
