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

// How a demonstration list keeps the layout of its main grid on close.
enum class DemoLayoutSave { Nothing, Zl, Qc, UntilStarted };

// A master-data list of T_Demo. It has no rights code of its own: its hooks
// only record that they ran, after the base's rights checks.
class DemoListfrm : public TbaseMdizlfrm
{
public:
    explicit DemoListfrm(const QString& key = QStringLiteral("demo"),
                         const QString& layoutType = QStringLiteral("zl"),
                         DemoLayoutSave save = DemoLayoutSave::Nothing, bool childSize = false)
        : TbaseMdizlfrm(key, QStringLiteral("演示资料")), m_save(save), m_childSize(childSize)
    {
        setWindowTitle(QStringLiteral("演示资料"));
        titleLabel->setText(QStringLiteral("演示资料管理"));
        const QString layoutKey =
            save == DemoLayoutSave::UntilStarted ? LayoutUntilStarted(key).key : key;
        RegisterGridDesign(ListDesign(layoutType, layoutKey));
        LoadGridCols(grid, layoutType, layoutKey, false, 0);
        ADOQuery1->Open(QStringLiteral("SELECT * FROM T_Demo ORDER BY Code"));
        statusText->setText(
            QStringLiteral("全部 ：共 %1 条演示资料").arg(ADOQuery1->RecordCount()));
    }
    // The hooks that ran, in order.
    QStringList hooks;
    int count(const char* hook) const { return int(hooks.count(QLatin1String(hook))); }

    ListLayoutRef SavedLayout() const override
    {
        switch (m_save) {
        case DemoLayoutSave::Nothing:
            return {};
        case DemoLayoutSave::Zl:
            return {QStringLiteral("zl"), ModKey};
        case DemoLayoutSave::Qc:
            return {QStringLiteral("qc"), ModKey};
        case DemoLayoutSave::UntilStarted:
            return LayoutUntilStarted(ModKey);
        }
        return {};
    }
    bool TakesChildSize() const override { return m_childSize; }

protected:
    void onAdd() override { hooks << QStringLiteral("add"); }
    void onAddCategory() override { hooks << QStringLiteral("addCategory"); }
    void onEdit() override { hooks << QStringLiteral("edit"); }
    void onEditCategory() override { hooks << QStringLiteral("editCategory"); }
    void onDelete() override { hooks << QStringLiteral("delete"); }
    void onDeleteCategory() override { hooks << QStringLiteral("deleteCategory"); }
    void onImport() override { hooks << QStringLiteral("import"); }
    void onDeactivate() override { hooks << QStringLiteral("deactivate"); }
    void onReactivate() override { hooks << QStringLiteral("reactivate"); }
    void onRefresh() override { hooks << QStringLiteral("refresh"); }
    void onFind() override { hooks << QStringLiteral("find"); }
    void onQuickFind() override { hooks << QStringLiteral("quickFind"); }

private:
    DemoLayoutSave m_save;
    bool m_childSize;
};

// An edit dialog with two fields; "保存" counts.
class DemoAddfrm : public TBaseModZlAddfrm
{
public:
    DemoAddfrm()
    {
        setWindowTitle(QStringLiteral("演示资料"));
        resize(360, 180);
        code = new QLineEdit(fieldsPanel);
        name = new QLineEdit(fieldsPanel);
        auto* v = new QVBoxLayout(fieldsPanel);
        v->addWidget(code);
        v->addWidget(name);
    }
    QLineEdit* code;
    QLineEdit* name;
    int saved = 0;

protected:
    void onSave() override { ++saved; }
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
    }

protected:
    void onSelect() override
    {
        const int r = grid->CurrentRecord();
        ResultText = r >= 0 ? ADOQuery1->Value(r, QStringLiteral("Code")).toString() : QString();
        IsOk = 1;
        close();
    }
};

// An advanced search: "查询" builds a WHERE text from the operator box.
class DemoFindfrm : public TBaseModFindGjfrm
{
public:
    DemoFindfrm() { setWindowTitle(QStringLiteral("演示高级查询")); }

protected:
    void onSearch() override
    {
        ResultText = czy->currentText().isEmpty() ? QString() : QStringLiteral("Czy = ?");
        IsOk = 1;
        close();
    }
};

} // namespace demo

Q_DECLARE_METATYPE(demo::DemoLayoutSave)
