/*
 * Registers the column layouts of the customer, supplier and employee list and picker grids, one
 * RegisterGridDesign call per layout key. Customers and suppliers each build one shared column
 * vector and derive two list layouts from it: the plain key ends with a running-balance column,
 * and the key with "qc" ends with three opening-balance columns instead. Each family then gets a
 * "sel_" picker layout whose first column is "Sel". RegisterMasterListGridDesigns is the only
 * entry point outside this file and calls the three family registrars in turn, eight layouts in
 * all.
 */
#include "GridLayout.h"

// The grid layouts of the customer, supplier and employee windows, written
// into the factory Configs.qdb.

namespace {

// Customer layouts: "kh", "khqc" and "sel_kh".
void registerKh()
{
    // The 13 columns both customer lists start with. Short entries give field, caption and width;
    // longer entries such as xysum fill further GridColDesign members by position, so their order
    // must follow that struct.
    const std::vector<GridColDesign> common{{"khnum", "客户编码", 90},
                                            {"khname", "客户名称", 180},
                                            {"khsortname", "客户类别", 90},
                                            {"Grade", "客户等级", 80},
                                            {"Area", "区域", 70},
                                            {"lxman", "联系人", 70},
                                            {"tel", "电话", 90},
                                            {"phone", "手机", 90},
                                            {"address", "地址", 160},
                                            {"xysum", "信誉额度", 80, true, false, false, "s"},
                                            {"JsDay", "结算期限", 60},
                                            {"py", "助记码", 70},
                                            {"rem", "备注", 120}};
    // `common` is captured by reference but copied into `d`, so the columns pushed below change
    // only this design. The second call starts again from the same 13 columns.
    auto list = [&](const QString& key, bool opening) {
        GridDesign d{QStringLiteral("zl"),
                     QStringLiteral("资料"),
                     key,
                     QStringLiteral("客户资料"),
                     0,
                     QStringLiteral("列表"),
                     true,
                     common};
        // The opening list gets three amounts and the plain list gets one. That gives 16 columns
        // under "khqc" and 14 under "kh".
        if (opening) {
            d.Cols.push_back({"Qcys", "期初应收", 90, true, false, true, "s"});
            d.Cols.push_back({"Qcyus", "期初预收", 90, true, false, true, "s"});
            d.Cols.push_back({"Qckhbal", "期初余额", 90, true, false, true, "s"});
        } else {
            d.Cols.push_back({"khbal", "应收余额", 90, true, false, true, "s"});
        }
        RegisterGridDesign(d);
    };
    list(QStringLiteral("kh"), false);
    list(QStringLiteral("khqc"), true);
    // The picker has its own shorter column set. Its balance is taken from a field named Bal1
    // rather than khbal.
    GridDesign sel{QStringLiteral("sel"),
                   QStringLiteral("选择"),
                   QStringLiteral("sel_kh"),
                   QStringLiteral("客户选择"),
                   0,
                   QStringLiteral("列表"),
                   true,
                   {{"Sel", "选择", 40, false, true},
                    {"khnum", "客户编码", 90},
                    {"khname", "客户名称", 180},
                    {"lxman", "联系人", 70},
                    {"tel", "电话", 90},
                    {"Bal1", "应收余额", 90, true, false, false, "s"},
                    {"address", "地址", 160}}};
    RegisterGridDesign(sel);
}

// A partner list under its key (started) and key+"qc" (openings).
void registerGys()
{
    // The 16 columns both supplier lists start with.
    const std::vector<GridColDesign> common{{"gysnum", "供应商编码", 90},
                                            {"gysname", "供应商名称", 180},
                                            {"Gyssortname", "供应商类别", 90},
                                            {"lxman", "联系人", 70},
                                            {"tel", "电话", 90},
                                            {"phone", "手机", 90},
                                            {"fax", "传真", 90},
                                            {"Address", "地址", 160},
                                            {"email", "E-mail", 120},
                                            {"http", "网址", 120},
                                            {"bankname", "开户银行", 100},
                                            {"banknum", "银行账号", 120},
                                            {"xysum", "信誉额度", 80, true, false, false, "s"},
                                            {"JsDay", "结算期限", 60},
                                            {"py", "助记码", 70},
                                            {"rem", "备注", 120}};
    // Does the same as the customer lambda, as a loop. Each pass copies `common` afresh, giving
    // "gys" with gysbal (17 columns) and "gysqc" with the three opening amounts (19 columns).
    for (const bool opening : {false, true}) {
        GridDesign d{QStringLiteral("zl"),
                     QStringLiteral("资料"),
                     opening ? QStringLiteral("gysqc") : QStringLiteral("gys"),
                     QStringLiteral("供应商资料"),
                     0,
                     QStringLiteral("列表"),
                     true,
                     common};
        if (opening) {
            d.Cols.push_back({"Qcyf", "期初应付", 90, true, false, true, "s"});
            d.Cols.push_back({"Qcyuf", "期初预付", 90, true, false, true, "s"});
            d.Cols.push_back({"QcGysBal", "期初余额", 90, true, false, true, "s"});
        } else {
            d.Cols.push_back({"gysbal", "应付余额", 90, true, false, true, "s"});
        }
        RegisterGridDesign(d);
    }
    // Unlike the customer picker, the supplier picker has no balance column.
    RegisterGridDesign({QStringLiteral("sel"),
                        QStringLiteral("选择"),
                        QStringLiteral("sel_gys"),
                        QStringLiteral("供应商选择"),
                        0,
                        QStringLiteral("列表"),
                        true,
                        {{"Sel", "选择", 40, false, true},
                         {"gysnum", "供应商编码", 90},
                         {"gysname", "供应商名称", 180},
                         {"lxman", "联系人", 70},
                         {"tel", "电话", 90},
                         {"phone", "手机", 90},
                         {"Address", "地址", 160}}});
}

// Employees have one list key, "yg", with no opening variant, because they carry no balances.
void registerYg()
{
    RegisterGridDesign({QStringLiteral("zl"),
                        QStringLiteral("资料"),
                        QStringLiteral("yg"),
                        QStringLiteral("员工资料"),
                        0,
                        QStringLiteral("列表"),
                        true,
                        {{"ygnum", "员工编码", 90},
                         {"ygname", "姓名", 90},
                         {"bmname", "所属部门", 100},
                         {"sex", "性别", 40},
                         {"birthday", "出生年月", 85},
                         {"Workday", "入职日期", 85},
                         {"zhiwu", "职务", 80},
                         {"Xueli", "学历", 60},
                         {"Phone", "电话", 100},
                         {"Address", "住址", 160},
                         {"sfznum", "身份证号", 150},
                         {"basicgz", "基本工资", 80, true, false, true, "s"},
                         {"Lytype", "聘用形式", 70},
                         {"py", "助记码", 70},
                         {"Rem", "备注", 120}}});
    // The employee picker keeps the department name beside code and name.
    RegisterGridDesign({QStringLiteral("sel"),
                        QStringLiteral("选择"),
                        QStringLiteral("sel_yg"),
                        QStringLiteral("员工选择"),
                        0,
                        QStringLiteral("列表"),
                        true,
                        {{"Sel", "选择", 40, false, true},
                         {"ygnum", "员工编码", 90},
                         {"ygname", "姓名", 90},
                         {"bmname", "所属部门", 100},
                         {"sex", "性别", 40},
                         {"zhiwu", "职务", 80},
                         {"Phone", "电话", 100}}});
}

} // namespace

// Registers customers, then suppliers, then employees.
void RegisterMasterListGridDesigns()
{
    registerKh();
    registerGys();
    registerYg();
}
