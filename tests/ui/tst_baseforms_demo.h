#pragma once

// The demonstration windows of the tests: one small form on each base, over
// the test table T_Demo, so that the bases are proven before master data
// exists.

#include "BaseMdizl.h"
#include "BaseModFindGj.h"
#include "BaseModSel.h"
#include "BaseModzlAdd.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "FormEvents.h"
#include "GridLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace demo {

inline GridDesign ListDesign(const QString& type, const QString& key)
{
    GridDesign d{type,
                 QStringLiteral("资料"),
                 key,
                 QStringLiteral("演示资料"),
                 0,
                 QStringLiteral("列表"),
                 true,
                 {{QStringLiteral("Code"), QStringLiteral("编码"), 80},
                  {QStringLiteral("Name"), QStringLiteral("名称"), 140},
                  {QStringLiteral("Qty"), QStringLiteral("数量"), 80, true, false, true,
                   QStringLiteral("q")},
                  {QStringLiteral("Price"), QStringLiteral("单价"), 80, true, false, false,
                   QStringLiteral("p")},
                  {QStringLiteral("Amount"), QStringLiteral("金额"), 100, true, false, true,
                   QStringLiteral("s")}}};
    return d;
}

// A master-data list of T_Demo. Its own handlers run after the base's
// rights checks; `added` and `edited` count how often they got through.
class DemoListfrm : public TbaseMdizlfrm
{
public:
    explicit DemoListfrm(const QString& key = QStringLiteral("demo"),
                          const QString& layoutType = QStringLiteral("zl"))
    {
        ModKey = key;
        ModName = QStringLiteral("演示资料");
        setWindowTitle(QStringLiteral("演示资料"));
        Label1->setText(QStringLiteral("演示资料管理"));
        RegisterGridDesign(ListDesign(layoutType, key));
        LoadGridCols(DBGridEh1, layoutType, key, false, 0);
        ADOQuery1->Open(QStringLiteral("SELECT * FROM T_Demo ORDER BY Code"));
        bar3->setText(QStringLiteral("全部 ：共 %1 条演示资料").arg(ADOQuery1->RecordCount()));
        BindClick(Badd, this, [this] {
            TbaseMdizlfrm::BaddClick();
            ++added;
        });
        BindClick(Bedit, this, [this] {
            TbaseMdizlfrm::BeditClick();
            ++edited;
        });
    }
    int added = 0;
    int edited = 0;
};

// An edit dialog with two fields.
class DemoAddfrm : public TBaseModZlAddfrm
{
public:
    DemoAddfrm()
    {
        setWindowTitle(QStringLiteral("演示资料"));
        resize(360, 180);
        code = new QLineEdit(Panel1);
        name = new QLineEdit(Panel1);
        auto* v = new QVBoxLayout(Panel1);
        v->addWidget(code);
        v->addWidget(name);
    }
    QLineEdit* code;
    QLineEdit* name;
};

// A picker of T_Demo: "选择" hands back the current code.
class DemoSelfrm : public TBaseModSelfrm
{
public:
    DemoSelfrm()
    {
        setWindowTitle(QStringLiteral("演示选择"));
        Findtype->addItems({QStringLiteral("按编码/名称"), QStringLiteral("按数量")});
        ADOQuery1->Open(QStringLiteral("SELECT Code, Name FROM T_Demo ORDER BY Code"));
        BindClick(Btsel, this, [this] {
            const int r = DBGridEh1->CurrentRecord();
            ResultText =
                r >= 0 ? ADOQuery1->Value(r, QStringLiteral("Code")).toString() : QString();
            IsOk = 1;
            close();
        });
    }
};

// An advanced search: "查询" builds a WHERE text from the operator box.
class DemoFindfrm : public TBaseModFindGjfrm
{
public:
    DemoFindfrm()
    {
        setWindowTitle(QStringLiteral("演示高级查询"));
        BindClick(Btent, this, [this] {
            ResultText = czy->currentText().isEmpty() ? QString() : QStringLiteral("Czy = ?");
            IsOk = 1;
            close();
        });
    }
};

} // namespace demo
