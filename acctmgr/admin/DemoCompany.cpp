/*
 * Builds and writes a complete sample company into an empty account set: master data, one month of
 * purchase and sales bills, warehouse adjustments, an order and consignment cycle, month-end funds
 * bills and member cards. MakePlan turns the fixed tables into a Plan of SQL statements, bills and
 * cycle bills. A single Stock map is threaded through the month's bills and the warehouse bills,
 * so sales never exceed what purchases brought in. FillDemoCompany runs all of it in one
 * transaction in a fixed order: master statements, starting the account set, saving and approving
 * the month's bills, the funds step, the cycle, the member step, then a cost recompute. Describe
 * renders the plan as text, and that text changes whenever the plan does.
 */
#include "DemoCompany.h"

#include "AcctState.h"
#include "Cost.h"
#include "Dm.h"
#include "MemberOps.h"
#include "OpenItems.h"
#include "Syspy.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>

namespace DemoCompany {

namespace {

// The operator name written as creator on every master row, and the user of the Actor that saves
// and approves each bill.
const QString kUser = QStringLiteral("Admin");
const QString kCash = QStringLiteral("0001"); // the factory cash account
// The bank account inserted by addMaster, used for supplier payments, wholesale receipts and
// month-end funds bills.
const QString kBank = QStringLiteral("BK00001");
// Main warehouse: purchases arrive here and wholesale and office deliveries leave from it. CK00002
// is the shop warehouse that serves the counter and the members.
const QString kMainCk = QStringLiteral("CK00001");
const QString kShopCk = QStringLiteral("CK00002");
// An empty code or text, never a null one: code columns store none as ''.
const QString kNone = QStringLiteral("");

// Rounds to cents, with halves going away from zero as std::round does. Example: 1.234 becomes
// 123.4, then 123, then 1.23.
double round2(double v)
{
    // Every money value stored in bills and unit rows goes through this, so totals computed from
    // lines match to the cent.
    return std::round(v * 100.0) / 100.0;
}

// A fixed-seed sequence (the classic 32-bit linear congruential one): the
// same numbers on every machine and compiler, unlike the standard
// distributions.
class Sequence
{
public:
    // A whole number from lo to hi, both included.
    int Between(int lo, int hi)
    {
        // Unsigned 32-bit arithmetic wraps modulo 2^32. That wrap is defined behaviour, so the
        // sequence is identical everywhere.
        m_state = m_state * 1664525u + 1013904223u;
        // The low 8 bits are dropped, because they repeat with short periods in this kind of
        // generator. For Between(0, 4) the result is (state >> 8) % 5 added to 0. Requires hi >=
        // lo, since hi - lo + 1 must be positive.
        return lo + int((m_state >> 8) % quint32(hi - lo + 1));
    }

private:
    // The fixed seed. Every call to Between advances this state, so adding, removing or reordering
    // any draw changes every later bill in the plan.
    quint32 m_state = 20240601u;
};

// ---- the company's master data ----

struct SortDef
{
    const char* code; // four digits under the root, three more below
    const char* name;
};

// Parents come before their children, and children under each parent are numbered 1, 2, ... in
// order. addSorts relies on this when it takes a child count as Maxchild. Entries 1, 2, 4, 5 and 6
// are the leaf categories that kGoods refers to by index.
const SortDef kGoodsSorts[] = {
    {"0001", "食品饮料"},    {"0001001", "饮料"},     {"0001002", "休闲食品"}, {"0002", "日用百货"},
    {"0002001", "清洁用品"}, {"0002002", "个人护理"}, {"0003", "文具办公"}};
const SortDef kKhSorts[] = {{"0001", "批发客户"}, {"0002", "零售客户"}, {"0003", "单位客户"}};
const SortDef kGysSorts[] = {
    {"0001", "食品供应商"}, {"0002", "日化供应商"}, {"0003", "办公用品供应商"}};

// One supplier row for Z_Gys. The opening balance written is qcyf minus qcyuf.
struct GysDef
{
    const char* num;
    const char* name;
    const char* sort;
    const char* lxman;
    const char* tel;
    const char* address;
    double qcyf, qcyuf; // opening payable and prepaid
};

// Order matters: GoodsDef::gys and supplierPay in makeBills index this array, and makeCycle uses
// entry 0.
const GysDef kGys[] = {
    {.num = "SP00001",
     .name = "北京恒源食品批发有限公司",
     .sort = "0001",
     .lxman = "赵强",
     .tel = "010-67891234",
     .address = "北京市丰台区南三环西路16号",
     .qcyf = 3200,
     .qcyuf = 0},
    {.num = "SP00002",
     .name = "天津顺达日化有限公司",
     .sort = "0002",
     .lxman = "孙丽",
     .tel = "022-23456789",
     .address = "天津市河西区友谊路35号",
     .qcyf = 0,
     .qcyuf = 0},
    {.num = "SP00003",
     .name = "北京文华办公用品有限公司",
     .sort = "0003",
     .lxman = "周斌",
     .tel = "010-62345678",
     .address = "北京市海淀区中关村大街27号",
     .qcyf = 0,
     .qcyuf = 500},
    {.num = "SP00004",
     .name = "河北惠康食品有限公司",
     .sort = "0001",
     .lxman = "吴刚",
     .tel = "0311-85674321",
     .address = "石家庄市长安区中山东路102号",
     .qcyf = 0,
     .qcyuf = 0},
};

// One customer row for Z_Kh. grade indexes kGrades, and the opening balance written is qcys minus
// qcyus.
struct KhDef
{
    const char* num;
    const char* name;
    const char* sort;
    int grade; // index into the customer grades: 0 零售客户, 1 批发客户
    const char* lxman;
    const char* tel;
    const char* address;
    double qcys, qcyus; // opening receivable and received in advance
};

const char* const kGrades[] = {"零售客户", "批发客户"};

// Entries 0 to 3 are the wholesale shops that makeBills rotates through. Entry 4 orders office
// goods weekly, and entry 5 is the walk-in counter customer. memberStep links cards to entries 1,
// 2 and 3.
const KhDef kKh[] = {
    {.num = "KH00001",
     .name = "朝阳便利店",
     .sort = "0001",
     .grade = 1,
     .lxman = "马超",
     .tel = "13801010001",
     .address = "北京市朝阳区朝阳路58号",
     .qcys = 1800,
     .qcyus = 0},
    {.num = "KH00002",
     .name = "海淀社区超市",
     .sort = "0001",
     .grade = 1,
     .lxman = "杨洋",
     .tel = "13801010002",
     .address = "北京市海淀区学院路12号",
     .qcys = 0,
     .qcyus = 0},
    {.num = "KH00003",
     .name = "丰台百货商店",
     .sort = "0001",
     .grade = 1,
     .lxman = "黄磊",
     .tel = "13801010003",
     .address = "北京市丰台区丰台路66号",
     .qcys = 0,
     .qcyus = 300},
    {.num = "KH00004",
     .name = "东城文具店",
     .sort = "0001",
     .grade = 1,
     .lxman = "林涛",
     .tel = "13801010004",
     .address = "北京市东城区东四北大街9号",
     .qcys = 0,
     .qcyus = 0},
    {.num = "KH00005",
     .name = "北京启明科技有限公司",
     .sort = "0003",
     .grade = 0,
     .lxman = "郑洁",
     .tel = "010-84561234",
     .address = "北京市朝阳区望京街10号",
     .qcys = 0,
     .qcyus = 0},
    {.num = "KH00006",
     .name = "门市散客",
     .sort = "0002",
     .grade = 0,
     .lxman = "",
     .tel = "",
     .address = "",
     .qcys = 0,
     .qcyus = 0},
};
// The walk-in entry has empty contact and phone, so delivery() builds an empty contact string for
// it.
const int kWalkIn = 5;  // index of the walk-in customer
const int kCompany = 4; // the office that orders by the week

struct BmDef
{
    const char* num;
    const char* name;
};
// Department rows. YgDef::bm indexes this array, and each bill's Bmnum is taken from the
// employee's department.
const BmDef kBm[] = {
    {"BM00001", "办公室"}, {"BM00002", "采购部"}, {"BM00003", "销售部"}, {"BM00004", "仓储部"}};

struct YgDef
{
    const char* num;
    const char* name;
    const char* sex;
    int bm;
    const char* zhiwu;
    const char* phone;
};
// Index 4 is the warehouse keeper whose name is written on both warehouses. Indices 1, 2 and 3 are
// named by the constants that follow.
const YgDef kYg[] = {
    {.num = "YG00001",
     .name = "王明",
     .sex = "男",
     .bm = 0,
     .zhiwu = "总经理",
     .phone = "13900000001"},
    {.num = "YG00002",
     .name = "李华",
     .sex = "女",
     .bm = 1,
     .zhiwu = "采购员",
     .phone = "13900000002"},
    {.num = "YG00003",
     .name = "张伟",
     .sex = "男",
     .bm = 2,
     .zhiwu = "销售经理",
     .phone = "13900000003"},
    {.num = "YG00004",
     .name = "刘芳",
     .sex = "女",
     .bm = 2,
     .zhiwu = "营业员",
     .phone = "13900000004"},
    {.num = "YG00005",
     .name = "陈静",
     .sex = "女",
     .bm = 3,
     .zhiwu = "仓管员",
     .phone = "13900000005"},
};
// Indices into kYg: the buyer signs purchases and warehouse bills, the sales manager signs
// wholesale, office and cycle bills, and the clerk signs counter and member sales.
const int kBuyer = 1, kSalesManager = 2, kClerk = 3;

// One goods item. The base unit always has factor 1. When box is set, a second unit of boxF base
// units is added, and purchases, wholesale box sales and box bar codes all use it.
struct GoodsDef
{
    const char* name;
    const char* spec;
    int sort; // index into kGoodsSorts
    const char* unit;
    const char* box; // the unit goods are bought in, or nullptr
    int boxF;        // base units in one box
    double jh, xs;   // purchase and retail price of the base unit
    int gys;         // index into kGys
};

// clang-format off
const GoodsDef kGoods[] = {
    {.name = "矿泉水", .spec = "550ml", .sort = 1, .unit = "瓶", .box = "箱", .boxF = 24, .jh = 1.20, .xs = 2.00, .gys = 0},
    {.name = "可乐", .spec = "330ml", .sort = 1, .unit = "罐", .box = "箱", .boxF = 24, .jh = 2.10, .xs = 3.50, .gys = 0},
    {.name = "橙汁", .spec = "1L", .sort = 1, .unit = "瓶", .box = "箱", .boxF = 12, .jh = 6.50, .xs = 9.90, .gys = 0},
    {.name = "绿茶饮料", .spec = "500ml", .sort = 1, .unit = "瓶", .box = "箱", .boxF = 15, .jh = 2.40, .xs = 4.00, .gys = 0},
    {.name = "纯牛奶", .spec = "250ml", .sort = 1, .unit = "盒", .box = "箱", .boxF = 24, .jh = 2.30, .xs = 3.80, .gys = 0},
    {.name = "罐装咖啡", .spec = "240ml", .sort = 1, .unit = "罐", .box = "箱", .boxF = 24, .jh = 4.20, .xs = 6.50, .gys = 0},
    {.name = "薯片", .spec = "70g", .sort = 2, .unit = "袋", .box = "箱", .boxF = 20, .jh = 4.50, .xs = 7.50, .gys = 3},
    {.name = "苏打饼干", .spec = "400g", .sort = 2, .unit = "袋", .box = "箱", .boxF = 12, .jh = 6.80, .xs = 10.80, .gys = 3},
    {.name = "巧克力", .spec = "100g", .sort = 2, .unit = "块", .box = "箱", .boxF = 24, .jh = 8.50, .xs = 13.90, .gys = 3},
    {.name = "坚果礼盒", .spec = "500g", .sort = 2, .unit = "盒", .boxF = 1, .jh = 45.00, .xs = 68.00, .gys = 3},
    {.name = "方便面", .spec = "五连包", .sort = 2, .unit = "包", .box = "箱", .boxF = 6, .jh = 9.80, .xs = 14.50, .gys = 3},
    {.name = "口香糖", .spec = "40粒", .sort = 2, .unit = "瓶", .box = "箱", .boxF = 12, .jh = 7.20, .xs = 11.00, .gys = 3},
    {.name = "洗衣液", .spec = "2kg", .sort = 4, .unit = "瓶", .box = "箱", .boxF = 6, .jh = 19.50, .xs = 29.90, .gys = 1},
    {.name = "洗洁精", .spec = "1.5kg", .sort = 4, .unit = "瓶", .box = "箱", .boxF = 8, .jh = 8.60, .xs = 13.50, .gys = 1},
    {.name = "抽纸", .spec = "3层100抽", .sort = 4, .unit = "包", .box = "提", .boxF = 6, .jh = 2.80, .xs = 4.50, .gys = 1},
    {.name = "卷纸", .spec = "10卷装", .sort = 4, .unit = "提", .box = "箱", .boxF = 6, .jh = 18.00, .xs = 27.50, .gys = 1},
    {.name = "垃圾袋", .spec = "50只", .sort = 4, .unit = "卷", .box = "箱", .boxF = 50, .jh = 3.20, .xs = 5.50, .gys = 1},
    {.name = "消毒液", .spec = "1L", .sort = 4, .unit = "瓶", .box = "箱", .boxF = 12, .jh = 9.50, .xs = 15.80, .gys = 1},
    {.name = "洗发水", .spec = "750ml", .sort = 5, .unit = "瓶", .box = "箱", .boxF = 12, .jh = 28.00, .xs = 45.00, .gys = 1},
    {.name = "沐浴露", .spec = "750ml", .sort = 5, .unit = "瓶", .box = "箱", .boxF = 12, .jh = 24.00, .xs = 39.00, .gys = 1},
    {.name = "牙膏", .spec = "120g", .sort = 5, .unit = "支", .box = "箱", .boxF = 48, .jh = 6.20, .xs = 9.90, .gys = 1},
    {.name = "牙刷", .spec = "软毛", .sort = 5, .unit = "支", .box = "盒", .boxF = 12, .jh = 3.50, .xs = 6.50, .gys = 1},
    {.name = "香皂", .spec = "125g", .sort = 5, .unit = "块", .box = "箱", .boxF = 72, .jh = 3.10, .xs = 5.00, .gys = 1},
    {.name = "毛巾", .spec = "纯棉", .sort = 5, .unit = "条", .boxF = 1, .jh = 9.80, .xs = 16.80, .gys = 1},
    {.name = "中性笔", .spec = "0.5mm", .sort = 6, .unit = "支", .box = "盒", .boxF = 12, .jh = 1.10, .xs = 2.00, .gys = 2},
    {.name = "笔记本", .spec = "A5", .sort = 6, .unit = "本", .box = "包", .boxF = 10, .jh = 3.80, .xs = 6.50, .gys = 2},
    {.name = "复印纸", .spec = "A4 70g", .sort = 6, .unit = "包", .box = "箱", .boxF = 5, .jh = 18.50, .xs = 26.00, .gys = 2},
    {.name = "文件夹", .spec = "A4", .sort = 6, .unit = "个", .box = "包", .boxF = 10, .jh = 2.40, .xs = 4.50, .gys = 2},
    {.name = "订书机", .spec = "12号", .sort = 6, .unit = "个", .boxF = 1, .jh = 12.00, .xs = 19.80, .gys = 2},
    {.name = "计算器", .spec = "12位", .sort = 6, .unit = "个", .boxF = 1, .jh = 22.00, .xs = 35.00, .gys = 2},
};
// clang-format on
constexpr int kGoodsCount = int(std::size(kGoods));

// Goods numbers follow array position and start at one: index 0 gives GS00001, index 29 gives
// GS00030.
QString goodsNum(int i)
{
    return QStringLiteral("GS%1").arg(i + 1, 5, 10, QLatin1Char('0'));
}

// The wholesale price lies between purchase and retail price.
double wholesale(const GoodsDef& g)
{
    // Sixty percent of the way from purchase to retail price. For water, 1.20 + (2.00 - 1.20) *
    // 0.6 = 1.68.
    return round2(g.jh + (g.xs - g.jh) * 0.6);
}

// An EAN-13 code of the demo's maker prefix with its check digit.
QString ean13(int item)
{
    // Seven fixed digits plus the item number padded to five digits make the twelve data digits.
    // item must stay below 100000 or the body grows past twelve digits.
    const QString body = QStringLiteral("6912345%1").arg(item, 5, 10, QLatin1Char('0'));
    int sum = 0;
    // Digits in even positions weigh 1 and odd positions weigh 3. For item 1 the body 691234500001
    // sums to 63, so the check digit is (10 - 3) % 10 = 7.
    for (int i = 0; i < 12; ++i)
        sum += (body.at(i).digitValue()) * (i % 2 ? 3 : 1);
    // The outer % 10 turns a check value of 10 into 0 when the sum is already a multiple of ten.
    return body + QString::number((10 - sum % 10) % 10);
}

// A linear lookup of a category name by code. It returns the empty kNone when no entry matches, so
// an unknown code writes an empty name, not a null.
QString sortName(const SortDef* sorts, size_t n, const QString& code)
{
    for (size_t i = 0; i < n; ++i)
        if (code == QLatin1String(sorts[i].code))
            return QString::fromUtf8(sorts[i].name);
    return kNone;
}

// The parent of a category code: the root "00" for the four-digit codes
// below it, else the code without its last three digits.
QString parentOf(const QString& code)
{
    // Example: "0001002" has seven characters, so its parent is "0001". "0001" has four, so its
    // parent is the root "00".
    return code.size() == 4 ? QStringLiteral("00") : code.left(code.size() - 3);
}

// Writes one module's categories as Z_Sort rows with their parent, level and highest child number.
// The root row '00' is never inserted here, only updated, so it must already exist for its
// Maxchild to be set.
void addSorts(std::vector<Statement>& out, const char* mod, const SortDef* sorts, size_t n)
{
    // Children were numbered 1, 2, ... so the highest child number handed
    // out is their count.
    std::map<QString, int> children;
    // Count each code's direct children. For goods this gives "00" three, "0001" two and "0002"
    // two.
    for (size_t i = 0; i < n; ++i)
        ++children[parentOf(QLatin1String(sorts[i].code))];
    for (size_t i = 0; i < n; ++i) {
        const QString code = QLatin1String(sorts[i].code);
        // Four-digit codes are level 2 and seven-digit codes are level 3. Example: (7 - 4) / 3 =
        // 1, so the level is 3.
        const int level = 2 + int(code.size() - 4) / 3; // the root is level 1
        out.push_back({QStringLiteral("INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum, Cj, "
                                      "ismr, Maxchild) VALUES (?, ?, ?, ?, ?, 0, ?)"),
                       {QLatin1String(mod), code, QString::fromUtf8(sorts[i].name), parentOf(code),
                        level, children.count(code) ? children.at(code) : 0}});
    }
    // operator[] yields 0 when the module has no top-level categories. The update then still runs
    // and writes 0.
    out.push_back({QStringLiteral("UPDATE Z_Sort SET Maxchild = ? WHERE Modname = ? AND "
                                  "Sortnum = '00'"),
                   {children[QStringLiteral("00")], QLatin1String(mod)}});
}

// Produces the master-data statements in dependency order. Categories, departments and warehouses
// come before the employees, partners and goods that copy their codes and names, and goods rows
// come before their unit rows. Every row is stamped as created at 08:00 on the first of the month.
void addMaster(std::vector<Statement>& out, const QDate& month)
{
    // The creation stamp shared by employees, suppliers, customers and goods.
    const QDateTime created(month, QTime(8, 0));
    out.push_back(
        {QStringLiteral("UPDATE Sys_Setup SET Groupname = ?, faren = ?, Tel = ?, Groupadd = ?, "
                        "lxman = ?, bankname = ?, banknum = ? WHERE Autoid = 1"),
         {QStringLiteral("示例商贸有限公司"), QStringLiteral("王明"),
          QStringLiteral("010-88886666"), QStringLiteral("北京市朝阳区建国路88号"),
          QStringLiteral("李华"), QStringLiteral("中国工商银行建国路支行"),
          QStringLiteral("0200001234567890123")}});

    // "GS", "KH" and "GYS" are the module names that Z_Sort rows are keyed by, next to their code.
    addSorts(out, "GS", kGoodsSorts, std::size(kGoodsSorts));
    addSorts(out, "KH", kKhSorts, std::size(kKhSorts));
    addSorts(out, "GYS", kGysSorts, std::size(kGysSorts));

    for (const BmDef& b : kBm) {
        const QString name = QString::fromUtf8(b.name);
        out.push_back({QStringLiteral("INSERT INTO Z_Bm (bmnum, bmname, py, isstop) "
                                      "VALUES (?, ?, ?, 0)"),
                       {QLatin1String(b.num), name, GetPy(name, 2, 255)}});
    }
    // Each employee row repeats the department's number and name, taken from kBm through the
    // employee's bm index, and gets a hire day two years before the month.
    for (const YgDef& y : kYg) {
        const QString name = QString::fromUtf8(y.name);
        out.push_back({QStringLiteral("INSERT INTO Z_Yg (ygnum, ygname, py, bmnum, bmname, sex, "
                                      "zhiwu, Phone, Workday, createDate, CreateCzy, isstop, Sel) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
                       {QLatin1String(y.num), name, RecordPy(PyName::Person, name),
                        QLatin1String(kBm[y.bm].num), QString::fromUtf8(kBm[y.bm].name),
                        QString::fromUtf8(y.sex), QString::fromUtf8(y.zhiwu),
                        QLatin1String(y.phone), month.addYears(-2), created, kUser}});
    }
    // Index 4 is the warehouse keeper entry of kYg, named as the person in charge of both
    // warehouses.
    const QString keeper = QString::fromUtf8(kYg[4].name);
    const std::pair<QString, QString> cks[] = {{kMainCk, QStringLiteral("总仓库")},
                                               {kShopCk, QStringLiteral("门市仓库")}};
    for (const auto& [num, name] : cks)
        out.push_back({QStringLiteral("INSERT INTO Z_Ck (cknum, ckname, Entmen, Cktype, Cktypenum, "
                                      "py, isstop) VALUES (?, ?, ?, '普通仓', 0, ?, 0)"),
                       {num, name, keeper, GetPy(name, 2, 255)}});

    // The accounts and their openings: the factory cash account and a bank
    // account.
    out.push_back(
        {QStringLiteral("UPDATE Z_Bank SET QcBankBal = ? WHERE Banknum = ?"), {6000.0, kCash}});
    // The cash account is only updated with its opening balance, while this bank account is
    // inserted new with an opening of 120000.
    const QString bankName = QStringLiteral("工商银行基本户");
    out.push_back(
        {QStringLiteral("INSERT INTO Z_Bank (Banknum, Bankname, py, Yhname, Yhnum, "
                        "QcBankBal, BankBal, isstop) VALUES (?, ?, ?, ?, ?, ?, 0, 0)"),
         {kBank, bankName, GetPy(bankName, 2, 255), QStringLiteral("中国工商银行建国路支行"),
          QStringLiteral("0200001234567890123"), 120000.0}});

    // The stored supplier balance is payable minus prepaid. The first supplier opens at 3200 owed,
    // and the third at -500 because it was paid in advance.
    for (const GysDef& s : kGys) {
        const QString name = QString::fromUtf8(s.name);
        const QString sort = QLatin1String(s.sort);
        out.push_back(
            {QStringLiteral("INSERT INTO Z_Gys (gysnum, gysname, py, GysSortnum, Gyssortname, "
                            "lxman, tel, Address, xysum, JsDay, Qcyf, Qcyuf, QcGysBal, "
                            "Createdate, CreateCzy, isstop, Sel) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                            "0, 30, ?, ?, ?, ?, ?, 0, 0)"),
             {QLatin1String(s.num), name, RecordPy(PyName::Partner, name), sort,
              sortName(kGysSorts, std::size(kGysSorts), sort), QString::fromUtf8(s.lxman),
              QLatin1String(s.tel), QString::fromUtf8(s.address), s.qcyf, s.qcyuf, s.qcyf - s.qcyuf,
              created, kUser}});
    }
    // Customer balances are computed the same way: the first customer opens at 1800 receivable,
    // and the third at -300 for the amount it paid in advance.
    for (const KhDef& k : kKh) {
        const QString name = QString::fromUtf8(k.name);
        const QString sort = QLatin1String(k.sort);
        out.push_back(
            {QStringLiteral("INSERT INTO Z_Kh (khnum, khname, py, khsortnum, khsortname, "
                            "Gradenum, Grade, lxman, tel, address, xysum, JsDay, Qcys, Qcyus, "
                            "Qckhbal, Createdate, CreateCzy, isstop, Sel) VALUES (?, ?, ?, ?, ?, "
                            "?, ?, ?, ?, ?, 0, 30, ?, ?, ?, ?, ?, 0, 0)"),
             {QLatin1String(k.num), name, RecordPy(PyName::Partner, name), sort,
              sortName(kKhSorts, std::size(kKhSorts), sort), k.grade,
              QString::fromUtf8(kGrades[k.grade]), QString::fromUtf8(k.lxman), QLatin1String(k.tel),
              QString::fromUtf8(k.address), k.qcys, k.qcyus, k.qcys - k.qcyus, created, kUser}});
    }

    // For each goods item: one Z_Goods row, then one Z_GoodsUnits row per step of its unit ladder.
    // Only the base unit has a price on the goods row's ladder text; the unit rows carry the
    // prices.
    for (int i = 0; i < kGoodsCount; ++i) {
        const GoodsDef& g = kGoods[i];
        const QString num = goodsNum(i);
        const QString name = QString::fromUtf8(g.name);
        const QString sort = QLatin1String(kGoodsSorts[g.sort].code);
        const QString unit = QString::fromUtf8(g.unit);
        // The base step has factor 1 and type 0. The box step, when present, has factor boxF and
        // type 1. goodsLine and the box bar codes assume this same two-step layout.
        std::vector<Engine::UnitStep> ladder{{unit, 1, 0}};
        if (g.box)
            ladder.push_back({QString::fromUtf8(g.box), double(g.boxF), 1});
        const GysDef& s = kGys[g.gys];
        // Minimum stock is two boxes or 5 pieces, and maximum is forty boxes or 100 pieces. For
        // water (24 per box) that is 48 and 960 base units.
        out.push_back(
            {QStringLiteral("INSERT INTO Z_Goods (Goodsnum, Goodsname, spec, GoodsSortnum, "
                            "Goodssortname, Units, Bar, fzunits, Minstock, Maxstock, Mrgysnum, "
                            "Mrgys, Mrcknum, Mrckname, Hstypenum, Hstype, IsLocknumRun, "
                            "IsAutoPihao, IsBzqRun, Bzq, Bxq, xsStopDay, Py, Createdate, "
                            "Username, Isstop, Sel) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                            "?, ?, 0, '移动加权平均法', 0, 0, 0, 0, 0, 0, ?, ?, ?, 0, 0)"),
             {num, name, QString::fromUtf8(g.spec), sort,
              QString::fromUtf8(kGoodsSorts[g.sort].name), unit, ean13(i + 1),
              Engine::FzUnitsText(ladder), double(g.box ? 2 * g.boxF : 5),
              double(g.box ? 40 * g.boxF : 100), QLatin1String(s.num), QString::fromUtf8(s.name),
              kMainCk, QStringLiteral("总仓库"), GetPy(name, 2, 255), created, kUser}});
        // Each unit row's prices are the base prices times its factor. For a box of water: 1.20*24
        // = 28.80 purchase, 48.00 retail, and 1.68*24 = 40.32 wholesale.
        for (const Engine::UnitStep& u : ladder) {
            const double f = u.fzsf;
            // The box unit gets bar code 50000 + item, so it never collides with the base codes 1
            // to 30. goodsLine uses the same rule so that bill lines carry the matching code.
            out.push_back(
                {QStringLiteral("INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Unitstype, "
                                "Units, Fzsf, Bar, JhPrice, xsPrice, PfPrice) VALUES (?, ?, ?, ?, "
                                "?, ?, ?, ?, ?)"),
                 {num, u.typenum,
                  u.typenum == 0 ? QStringLiteral("基本单位") : QStringLiteral("辅助单位1"),
                  u.units, f, u.typenum == 0 ? ean13(i + 1) : ean13(50000 + i + 1),
                  round2(g.jh * f), round2(g.xs * f), round2(wholesale(g) * f)}});
        }
    }
    // The unit rows point at their goods row by its identity.
    out.push_back({QStringLiteral("UPDATE Z_GoodsUnits SET GoodsId = (SELECT g.Autoid FROM "
                                  "Z_Goods g WHERE g.Goodsnum = Z_GoodsUnits.Goodsnum)"),
                   {}});
}

// ---- the month of bills ----

// Stock on hand per goods and warehouse in base units, as the bills leave
// it; sales never take more than it holds.
using Stock = std::map<std::pair<int, QString>, double>;

// Builds one bill line for kGoods[goods] in warehouse ck. The engine's line calculation works from
// the quantity in the chosen unit, the price per that unit and the factor f. inBoxes is ignored
// for goods without a box, which are always sold by the piece. Tax is fixed at zero.
QVariantMap goodsLine(int goods, const QString& ck, bool inBoxes, double quan, double price)
{
    const GoodsDef& g = kGoods[goods];
    // The factor decides the base quantity: three boxes of water give f = 24 and 72 base units.
    const bool box = inBoxes && g.box;
    const double f = box ? g.boxF : 1;
    Engine::LineNums n;
    Engine::CalcLineByQuan(n, true, quan, price, 100, 0, f, false);
    return {{QStringLiteral("Goodsnum"), goodsNum(goods)},
            {QStringLiteral("Cknum"), ck},
            {QStringLiteral("Units"), QString::fromUtf8(box ? g.box : g.unit)},
            {QStringLiteral("BasicUnits"), QString::fromUtf8(g.unit)},
            {QStringLiteral("Fzsf"), f},
            {QStringLiteral("Quantity"), n.Quantity},
            {QStringLiteral("Price"), n.Price},
            {QStringLiteral("Rebate"), n.Rebate},
            {QStringLiteral("Rebatesum"), n.Rebatesum},
            {QStringLiteral("Tax"), 0.0},
            {QStringLiteral("Taxsum"), 0.0},
            {QStringLiteral("UnitPrice"), n.UnitPrice},
            {QStringLiteral("Unitsum"), n.Unitsum},
            {QStringLiteral("BasicQuan"), n.BasicQuan},
            {QStringLiteral("BasicPrice"), n.BasicPrice},
            {QStringLiteral("Bar"), box ? ean13(50000 + goods + 1) : ean13(goods + 1)}};
}

// The bill's total is the rounded sum of its lines' Unitsum values. It is the amount that the
// settle functions pay or collect against.
double totalOf(const Engine::Bill& b)
{
    double t = 0;
    for (const QVariantMap& l : b.lines)
        t += l.value(QStringLiteral("Unitsum")).toDouble();
    return round2(t);
}

// How a bill is settled at once: nothing (on credit), half or all of it.
enum class Pay { Credit, Half, Full };

// Example: a total of 57.50 paid Half gives std::round(28.75) = 29, a whole amount. Full pays the
// total itself.
double paidOf(double total, Pay pay)
{
    switch (pay) {
    case Pay::Credit:
        return 0;
    case Pay::Half:
        return std::round(total / 2);
    case Pay::Full:
        return total;
    }
    return 0;
}

// Header of a purchase receipt from kGys[gys] into the main warehouse, signed by the buyer and his
// department. Payment fields are added later by settleReceipt, once the lines exist.
Engine::Bill receipt(const QDate& day, int gys, const QString& zy)
{
    Engine::Bill b;
    b.code = QStringLiteral("CGRK");
    b.header = {
        {QStringLiteral("Billdate"), day},
        {QStringLiteral("InBilltype"), QStringLiteral("采购入库")},
        {QStringLiteral("InBilltypeNum"), 0},
        {QStringLiteral("GysNum"), QLatin1String(kGys[gys].num)},
        {QStringLiteral("SelCkNum"), kMainCk},
        {QStringLiteral("PjType"), kNone},
        {QStringLiteral("PjTypenum"), 0},
        {QStringLiteral("PjNum"), kNone},
        {QStringLiteral("BillReBate"), 100.0},
        {QStringLiteral("LxMode"), QStringLiteral("%1 %2").arg(QString::fromUtf8(kGys[gys].lxman),
                                                               QLatin1String(kGys[gys].tel))},
        {QStringLiteral("YhSum"), 0.0},
        {QStringLiteral("Ygnum"), QLatin1String(kYg[kBuyer].num)},
        {QStringLiteral("Bmnum"), QLatin1String(kBm[kYg[kBuyer].bm].num)},
        {QStringLiteral("Zy"), zy}};
    return b;
}

// Must run after the lines are filled, since the paid amount is computed from them. An unpaid bill
// gets an empty bank code so no account is touched.
void settleReceipt(Engine::Bill& b, Pay pay)
{
    const double paid = paidOf(totalOf(b), pay);
    b.header.insert(QStringLiteral("PaySum"), paid);
    b.header.insert(QStringLiteral("Banknum"), paid != 0 ? kBank : kNone);
}

// Header of a sales delivery to kKh[kh] from warehouse ck, signed by employee yg. No member card
// and no stored-value payment are set; memberStep changes those fields for card sales.
// settleDelivery adds the amount received afterwards.
Engine::Bill delivery(const QDate& day, int kh, const QString& ck, int yg, const QString& zy)
{
    Engine::Bill b;
    b.code = QStringLiteral("XSCK");
    QString contact = QString::fromUtf8(kKh[kh].lxman);
    // The phone is appended only when it is non-empty, so the walk-in customer's contact stays an
    // empty string with no stray space.
    if (*kKh[kh].tel)
        contact += QLatin1Char(' ') + QLatin1String(kKh[kh].tel);
    b.header = {{QStringLiteral("Billdate"), day},
                {QStringLiteral("OutBilltype"), QStringLiteral("销售出库")},
                {QStringLiteral("OutBilltypenum"), 0},
                {QStringLiteral("KhNum"), QLatin1String(kKh[kh].num)},
                {QStringLiteral("SelCkNum"), ck},
                {QStringLiteral("YgNum"), QLatin1String(kYg[yg].num)},
                {QStringLiteral("Bmnum"), QLatin1String(kBm[kYg[yg].bm].num)},
                {QStringLiteral("PjType"), kNone},
                {QStringLiteral("PjTypenum"), 0},
                {QStringLiteral("PjNum"), kNone},
                {QStringLiteral("BillReBate"), 100.0},
                {QStringLiteral("LxMode"), contact},
                {QStringLiteral("Zy"), zy},
                {QStringLiteral("IsHy"), 0},
                {QStringLiteral("Cardnum"), kNone},
                {QStringLiteral("IsCzGet"), 0},
                {QStringLiteral("Czgetsum"), 0.0},
                {QStringLiteral("YhSum"), 0.0}};
    return b;
}

// The collected amount goes into the given account. The counter uses the cash account, and the
// other deliveries use the bank.
void settleDelivery(Engine::Bill& b, Pay pay, const QString& account)
{
    const double got = paidOf(totalOf(b), pay);
    b.header.insert(QStringLiteral("GetSum"), got);
    b.header.insert(QStringLiteral("Banknum"), got != 0 ? account : kNone);
}

// What the warehouses should hold of a goods after a purchase, in boxes
// (single pieces for goods without a box).
int mainTarget(const GoodsDef& g)
{
    // Boxed goods with 24 or more per box are kept at 12 boxes in the main warehouse and the rest
    // at 16. Goods without a box are kept at 30 pieces.
    return g.box ? (g.boxF >= 24 ? 12 : 16) : 30;
}
int shopTarget(const GoodsDef& g)
{
    return g.box ? 3 : 10;
}

// Purchases that bring the goods of a supplier up to their targets; on the
// first day everything is bought. Empty when nothing is short.
Engine::Bill restock(const QDate& day, int gys, Stock& stock, Sequence& seq, bool first)
{
    Engine::Bill b = receipt(day, gys, first ? QStringLiteral("开业备货") : QStringLiteral("补货"));
    for (int i = 0; i < kGoodsCount; ++i) {
        const GoodsDef& g = kGoods[i];
        if (g.gys != gys)
            continue;
        // Prices move a little from one purchase to the next, so that the
        // moving average has something to average.
        static const double drift[] = {-0.03, 0, 0, 0.02, 0.04};
        // A draw is made for every goods item of the supplier after the first day, even when no
        // warehouse ends up short. The sequence therefore advances the same way whatever the stock
        // holds.
        const double unitPrice =
            first ? g.jh : round2(g.jh * (1 + drift[seq.Between(0, int(std::size(drift)) - 1)]));
        const double f = g.box ? g.boxF : 1;
        // Main warehouse first, then the shop. Both lines use the same unit price, so the shop
        // gets the same cost as the main warehouse.
        for (const auto& [ck, target] :
             {std::pair{kMainCk, mainTarget(g)}, std::pair{kShopCk, shopTarget(g)}}) {
            double& have = stock[{i, ck}];
            // A warehouse is refilled once it is down to half its target.
            if (!first && have > target * f / 2)
                continue;
            // Whole boxes only: holding 100 bottles counts as 4 boxes, so 8 boxes are bought,
            // bringing stock to 292.
            const int boxes = target - int(have / f);
            if (boxes <= 0)
                continue;
            // The price per box is the unit price times the factor, rounded to cents, which
            // matches the Z_GoodsUnits box row.
            b.lines.push_back(goodsLine(i, ck, true, boxes, round2(unitPrice * f)));
            have += boxes * f;
        }
    }
    return b;
}

// A sale of `lines` different goods from a warehouse, quantities drawn
// from the sequence and cut to what the warehouse holds.
void addSaleLines(Engine::Bill& b, int lines, const QString& ck, bool wholesaleCustomer,
                  const std::vector<int>& assortment, Stock& stock, Sequence& seq)
{
    std::vector<int> picked;
    // The try limit of 4 * lines stops the loop when too few distinct goods are in stock, so a
    // bill can end with fewer lines than asked, or with none.
    for (int tries = 0; int(picked.size()) < lines && tries < 4 * lines; ++tries) {
        const int goods = assortment[seq.Between(0, int(assortment.size()) - 1)];
        // A goods item appears at most once per bill. A repeated pick still costs a try and draws
        // nothing else.
        if (std::find(picked.begin(), picked.end(), goods) != picked.end())
            continue;
        const GoodsDef& g = kGoods[goods];
        double& have = stock[{goods, ck}];
        const bool inBoxes = wholesaleCustomer && g.box;
        const double f = inBoxes ? g.boxF : 1;
        // Wholesale customers take 1 to 3 boxes of boxed goods. Other sales take 1 to 6 pieces of
        // boxed goods, or 1 to 3 of goods without a box.
        int quan = inBoxes ? seq.Between(1, 3) : seq.Between(1, g.box ? 6 : 3);
        // Capped at whole units held. Example: 40 bottles of water sold in boxes allows int(40 /
        // 24) = 1 box. With nothing held the pick is skipped and may be drawn again later.
        quan = std::min(quan, int(have / f));
        if (quan <= 0)
            continue;
        picked.push_back(goods);
        // Box lines use the rounded wholesale box price. Wholesale piece lines use the wholesale
        // price, and counter and office lines use retail.
        const double price =
            inBoxes ? round2(wholesale(g) * f) : (wholesaleCustomer ? wholesale(g) : g.xs);
        b.lines.push_back(goodsLine(goods, ck, inBoxes, quan, price));
        have -= quan * f;
    }
}

// Indices of the goods whose category index is in sorts. makeBills asks for 4 and 6, the cleaning
// and stationery categories, as the office's assortment.
std::vector<int> goodsOf(std::initializer_list<int> sorts)
{
    std::vector<int> out;
    for (int i = 0; i < kGoodsCount; ++i)
        if (std::find(sorts.begin(), sorts.end(), kGoods[i].sort) != sorts.end())
            out.push_back(i);
    return out;
}

// Generates the month's bills in date order over days 1 to 28. Purchases happen on days 1, 8, 15
// and 22, counter sales daily from day 2, wholesale orders on even days and office orders on days
// 5, 12, 19 and 26. stock leaves with what remains, and addWarehouseBills continues from it.
std::vector<Engine::Bill> makeBills(const QDate& month, Stock& stock)
{
    std::vector<Engine::Bill> bills;
    Sequence seq;
    std::vector<int> all(kGoodsCount);
    for (int i = 0; i < kGoodsCount; ++i)
        all[size_t(i)] = i;
    const std::vector<int> office = goodsOf({4, 6});
    // Each supplier's goods are paid in its own way: the food wholesaler at
    // once, the daily goods on credit, the others half and half.
    const Pay supplierPay[] = {Pay::Full, Pay::Credit, Pay::Full, Pay::Half};
    // A wholesale delivery's settlement is drawn from these three with equal weight.
    const Pay customerPay[] = {Pay::Credit, Pay::Full, Pay::Half};

    // Days 1 to 28 exist in every month.
    for (int d = 1; d <= 28; ++d) {
        // Day d of the month is d - 1 days after the first.
        const QDate day = month.addDays(d - 1);
        // Restocking runs before any sale of the same day. On day 1 everything is bought up to
        // target, with the catalogue purchase price.
        if (d == 1 || d % 7 == 1) {
            for (int s = 0; s < int(std::size(kGys)); ++s) {
                Engine::Bill b = restock(day, s, stock, seq, d == 1);
                // A supplier whose goods are all above half their targets gets no receipt that
                // day.
                if (b.lines.empty())
                    continue;
                settleReceipt(b, supplierPay[s]);
                bills.push_back(std::move(b));
            }
        }
        if (d == 1)
            continue; // the first day goes to stocking the shelves
        // The counter sells every day, for cash.
        Engine::Bill counter = delivery(day, kWalkIn, kShopCk, kClerk, QStringLiteral("门市零售"));
        addSaleLines(counter, seq.Between(2, 4), kShopCk, false, all, stock, seq);
        if (!counter.lines.empty()) {
            settleDelivery(counter, Pay::Full, kCash);
            bills.push_back(std::move(counter));
        }
        // A shop of the wholesale customers orders every other day.
        if (d % 2 == 0) {
            // Example: day 2 serves customer 1, day 4 customer 2, day 6 customer 3 and day 8
            // customer 0. Only the four wholesale shops are reached.
            const int kh = (d / 2) % 4;
            Engine::Bill b = delivery(day, kh, kMainCk, kSalesManager, QStringLiteral("批发销售"));
            addSaleLines(b, seq.Between(3, 6), kMainCk, true, all, stock, seq);
            if (!b.lines.empty()) {
                settleDelivery(b, customerPay[seq.Between(0, 2)], kBank);
                bills.push_back(std::move(b));
            }
        }
        // The office buys its supplies once a week, on account.
        if (d % 7 == 5) {
            Engine::Bill b =
                delivery(day, kCompany, kMainCk, kSalesManager, QStringLiteral("办公用品采购"));
            addSaleLines(b, seq.Between(2, 4), kMainCk, false, office, stock, seq);
            if (!b.lines.empty()) {
                settleDelivery(b, Pay::Credit, kBank);
                bills.push_back(std::move(b));
            }
        }
    }
    return bills;
}

// The goods a warehouse holds most of (in base units), other than `not`.
int mostHeld(const Stock& stock, const QString& ck, int notGoods = -1)
{
    int best = -1;
    double most = 0;
    for (const auto& [key, have] : stock)
        if (key.second == ck && key.first != notGoods && have > most) {
            best = key.first;
            most = have;
        }
    return best;
}

// Common header for the warehouse's own bills: the given date, the buyer and his department, no
// reference number, and a summary. Each caller adds its type-specific fields.
Engine::Bill warehouseBill(const QString& code, const QDate& day, const QString& zy)
{
    Engine::Bill b;
    b.code = code;
    b.header = {{QStringLiteral("Billdate"), day},
                {QStringLiteral("Ygnum"), QLatin1String(kYg[kBuyer].num)},
                {QStringLiteral("Bmnum"), QLatin1String(kBm[kYg[kBuyer].bm].num)},
                {QStringLiteral("PjNum"), kNone},
                {QStringLiteral("Zy"), zy}};
    return b;
}

// The warehouse's own bills at the end of the month: a box moved from the
// main warehouse to the shop, a stock-taking that finds one piece missing,
// and a piece given away from the shop.
void addWarehouseBills(std::vector<Engine::Bill>& bills, const QDate& month, Stock& stock)
{
    // The 28th of the month, the last day the month's bills cover.
    const QDate day = month.addDays(27);
    // Transfer lines lose the per-line warehouse, bar code, rebate and tax. The warehouses are
    // named in the header through Cknum and Incknum.
    auto withoutCk = [](QVariantMap l) {
        l.remove(QStringLiteral("Cknum"));
        l.remove(QStringLiteral("Bar"));
        l.remove(QStringLiteral("Rebate"));
        l.remove(QStringLiteral("Rebatesum"));
        l.remove(QStringLiteral("Tax"));
        l.remove(QStringLiteral("Taxsum"));
        return l;
    };
    // The goods held most in the main warehouse. Such goods always have at least one full box
    // there, since purchases add whole boxes and mostHeld needs stock above zero.
    const int moved = mostHeld(stock, kMainCk);
    if (moved >= 0) {
        const GoodsDef& g = kGoods[moved];
        const double f = g.box ? g.boxF : 1;
        Engine::Bill b = warehouseBill(QStringLiteral("CKDB"), day, QStringLiteral("门市补货"));
        b.header.insert(QStringLiteral("Othbilltypenum"), 0);
        b.header.insert(QStringLiteral("Othbilltype"), QStringLiteral("同价调拨"));
        b.header.insert(QStringLiteral("Cknum"), kMainCk);
        b.header.insert(QStringLiteral("Incknum"), kShopCk);
        // One box (or one piece for goods without a box) at purchase price. The incoming price and
        // sum copy the outgoing ones, matching the same-price transfer type.
        QVariantMap l = withoutCk(goodsLine(moved, kMainCk, true, 1, round2(g.jh * f)));
        l.insert(QStringLiteral("InPrice"), l.value(QStringLiteral("Price")));
        l.insert(QStringLiteral("InBasicPrice"), l.value(QStringLiteral("BasicPrice")));
        l.insert(QStringLiteral("InUnitsum"), l.value(QStringLiteral("Unitsum")));
        b.lines.push_back(l);
        // Both warehouses are updated in base units, so the next mostHeld calls see the transfer.
        stock[{moved, kMainCk}] -= f;
        stock[{moved, kShopCk}] += f;
        bills.push_back(std::move(b));
    }
    // Excluding the moved goods keeps the count and the transfer on different goods.
    const int counted = mostHeld(stock, kMainCk, moved);
    if (counted >= 0) {
        const GoodsDef& g = kGoods[counted];
        const double book = stock[{counted, kMainCk}];
        Engine::Bill b = warehouseBill(QStringLiteral("CKPD"), day, QStringLiteral("月末盘点"));
        b.header.insert(QStringLiteral("Cknum"), kMainCk);
        // The line carries the book quantity in base units at purchase price, and the counted
        // quantity is one less. Example: a book of 250 gives a count of 249, a difference of -1
        // and a difference value of minus the unit price.
        QVariantMap l = goodsLine(counted, kMainCk, false, book, g.jh);
        for (const char* f : {"Bar", "Rebate", "Rebatesum", "Tax", "Taxsum"})
            l.remove(QLatin1String(f));
        l.insert(QStringLiteral("PdQuan"), book - 1);
        l.insert(QStringLiteral("PdBasicQuan"), book - 1);
        l.insert(QStringLiteral("MoreQuan"), -1.0);
        l.insert(QStringLiteral("MoreBasicQuan"), -1.0);
        l.insert(QStringLiteral("PdPrice"), g.jh);
        l.insert(QStringLiteral("PdBasicPrice"), g.jh);
        l.insert(QStringLiteral("MoreUnitsum"), -g.jh);
        b.lines.push_back(l);
        stock[{counted, kMainCk}] -= 1;
        bills.push_back(std::move(b));
    }
    // Chosen after the transfer, so the transferred box counts toward what the shop holds.
    const int given = mostHeld(stock, kShopCk);
    if (given >= 0) {
        Engine::Bill b = warehouseBill(QStringLiteral("QTCK"), day, QStringLiteral("顾客赠品"));
        b.header.insert(QStringLiteral("Othbilltypenum"), 1);
        b.header.insert(QStringLiteral("Othbilltype"), QStringLiteral("赠出"));
        b.header.insert(QStringLiteral("Gysnum"), kNone);
        b.header.insert(QStringLiteral("Khnum"), kNone);
        b.header.insert(QStringLiteral("Selcknum"), kShopCk);
        // One base unit at purchase price. This line keeps its warehouse and bar code, unlike the
        // transfer line.
        QVariantMap l = goodsLine(given, kShopCk, false, 1, kGoods[given].jh);
        for (const char* f : {"Rebate", "Rebatesum", "Tax", "Taxsum"})
            l.remove(QLatin1String(f));
        b.lines.push_back(l);
        stock[{given, kShopCk}] -= 1;
        bills.push_back(std::move(b));
    }
}

// The trade cycle after the month's bills, on its last days: a purchase
// order partly received and the receipt partly returned; a sales order
// partly delivered and the delivery partly returned, another order
// stopped; goods taken in on consignment, partly settled and partly given
// back; goods placed out on consignment, partly settled and partly taken
// back.
std::vector<CycleBill> makeCycle(const QDate& month)
{
    const QDate day = month.addDays(27);
    const int g = 2; // single bottles of juice
    const double in = kGoods[g].jh, out = kGoods[g].xs;
    const QString gys = QLatin1String(kGys[0].num), kh = QLatin1String(kKh[0].num);
    // Order lines (stock false) drop the warehouse code. Stock-moving lines keep the main
    // warehouse.
    auto lineOf = [&](double quan, double price, bool stock) {
        QVariantMap l = goodsLine(g, kMainCk, false, quan, price);
        if (!stock)
            l.remove(QStringLiteral("Cknum"));
        return l;
    };
    auto from = [&](QVariantMap l, const char* tag) {
        l.insert(QStringLiteral("OldbillNum"), QLatin1Char('@') + QLatin1String(tag));
        l.insert(QStringLiteral("OldbillRow"), 1);
        return l;
    };
    // Adds date, sales manager and department to a bill's header. Engine::Bill is built in place
    // with an empty second member.
    auto bill = [&](const char* code, QVariantMap header, std::vector<QVariantMap> lines) {
        header.insert(QStringLiteral("Billdate"), day);
        header.insert(QStringLiteral("Ygnum"), QLatin1String(kYg[kSalesManager].num));
        header.insert(QStringLiteral("Bmnum"), QLatin1String(kBm[kYg[kSalesManager].bm].num));
        // Consignment lines carry no rebate or tax.
        if (qstrcmp(code, "STRK") == 0 || qstrcmp(code, "WTDX") == 0)
            for (QVariantMap& l : lines)
                for (const char* c : {"Rebate", "Rebatesum", "Tax", "Taxsum"})
                    l.remove(QLatin1String(c));
        return Engine::Bill{QLatin1String(code), {}, header, std::move(lines)};
    };
    const QVariantMap supplier{{QStringLiteral("GysNum"), gys}};
    const QVariantMap customer{{QStringLiteral("KhNum"), kh}};
    auto plus = [](QVariantMap m, const char* k, const QVariant& v) {
        m.insert(QLatin1String(k), v);
        return m;
    };
    // Quantities by step: 48 ordered, 36 received, 6 returned; 24 ordered, 12 delivered, 2
    // returned; 10 ordered and stopped; 20 taken on consignment, 8 settled, 4 given back; 12
    // placed out, 5 settled, 3 taken back.
    return {
        {QStringLiteral("po"),
         bill("CGDD", plus(supplier, "DhAdd", QStringLiteral("总仓")), {lineOf(48, in, false)})},
        {QStringLiteral("po-in"),
         bill("CGRK", plus(supplier, "InBilltypenum", 0), {from(lineOf(36, in, true), "po")})},
        {QStringLiteral("po-back"), bill("CGTH", supplier, {from(lineOf(6, in, true), "po-in")})},
        {QStringLiteral("so"),
         bill("XSDD", plus(customer, "fhAdd", QStringLiteral("门店")), {lineOf(24, out, false)})},
        {QStringLiteral("so-out"),
         bill("XSCK", plus(customer, "OutBilltypenum", 0), {from(lineOf(12, out, true), "so")})},
        {QStringLiteral("so-back"), bill("XSTH", customer, {from(lineOf(2, out, true), "so-out")})},
        {QStringLiteral("so-stopped"), bill("XSDD", customer, {lineOf(10, out, false)}), true},
        {QStringLiteral("st"),
         bill("STRK", plus(supplier, "STBilltypenum", 0), {lineOf(20, in, true)})},
        {QStringLiteral("st-settled"),
         bill("CGRK", plus(supplier, "InBilltypenum", 1), {from(lineOf(8, in, true), "st")})},
        {QStringLiteral("st-back"),
         bill("STRK", plus(supplier, "STBilltypenum", 1), {from(lineOf(4, in, true), "st")})},
        {QStringLiteral("wt"),
         bill("WTDX", plus(customer, "WTBilltypenum", 0), {lineOf(12, out, true)})},
        {QStringLiteral("wt-settled"),
         bill("XSCK", plus(customer, "OutBilltypenum", 1), {from(lineOf(5, out, true), "wt")})},
        {QStringLiteral("wt-back"),
         bill("WTDX", plus(customer, "WTBilltypenum", 1), {from(lineOf(3, out, true), "wt")})},
    };
}

// The month's end in the money: payments and receipts settling receipts
// and deliveries bill by bill, an advance received and written off against
// a delivery, an expense, and cash taken from the bank. Written after the
// month's bills, whose numbers the lines name, from the open items as the
// windows' picker lists them.
void fundsStep(const QSqlDatabase& db, const QDate& month, const Engine::Actor& who, QString& why)
{
    const QString day = month.addDays(27).toString(Qt::ISODate);
    // Saves and approves one bill. It returns the new bill number, or an empty string on failure.
    auto post = [&](Engine::Bill b) {
        b.header.insert(QStringLiteral("Billdate"), day);
        Engine::Outcome o = Engine::SaveBill(db, b, who);
        if (o.ok)
            o = Engine::ApproveBill(db, b.code, o.billnum, who);
        if (!o.ok && why.isEmpty())
            why = b.code + QStringLiteral(" ") + day + QStringLiteral(": ") + o.message;
        return o.ok ? o.billnum : QString();
    };
    // A settling line as the picker makes it, with the amount it takes.
    auto line = [](const Engine::OpenItem& it, const char* done, const char* open, const char* now,
                   Engine::Micros amount, int tab = 0) {
        QVariantMap l{{QStringLiteral("Oldbillnum"), it.oldbillnum},
                      {QStringLiteral("Oldbilltype"), it.oldbilltype},
                      {QStringLiteral("Oldbilltypenum"), it.oldbilltypenum},
                      {QStringLiteral("Oldbilldate"), it.oldbilldate.toString(Qt::ISODate)},
                      {QStringLiteral("Mxbilltype"), it.mxbilltype},
                      {QStringLiteral("Mxbilltypenum"), it.mxbilltypenum},
                      {QStringLiteral("OldTotSum"), Engine::FromMicros(it.total)},
                      {QStringLiteral("OldYhSum"), Engine::FromMicros(it.discount)},
                      {QLatin1String(done), Engine::FromMicros(it.settled)},
                      {QLatin1String(open), Engine::FromMicros(it.open)},
                      {QLatin1String(now), Engine::FromMicros(amount)}};
        if (tab)
            l.insert(QStringLiteral("Tabtype"), tab);
        return l;
    };
    // Each supplier still owed is paid half of its two oldest receipts.
    for (int s = 0; s < int(std::size(kGys)); ++s) {
        const QString gys = QLatin1String(kGys[s].num);
        std::vector<Engine::OpenItem> open = Engine::OpenItems(db, Engine::OpenMode::YFK, gys);
        std::vector<QVariantMap> lines;
        Engine::Micros total = 0;
        // Half of each of the two oldest receipts.
        for (const Engine::OpenItem& it : open) {
            // Only receipts with money still open count, and only the first two in the order
            // OpenItems returns them.
            if (it.oldbilltypenum != QLatin1String("CGRK") || it.open <= 0 || lines.size() == 2)
                continue;
            // The bill's PaySum is the sum of the line amounts, so header and lines agree.
            const Engine::Micros take = it.open / 2;
            lines.push_back(line(it, "YesPay", "NoPay", "ThisPay", take));
            total += take;
        }
        if (lines.empty())
            continue;
        post({QStringLiteral("CGFK"),
              {},
              {{QStringLiteral("GysNum"), gys},
               {QStringLiteral("PayType"), QStringLiteral("应付款")},
               {QStringLiteral("PayTypenum"), 0},
               {QStringLiteral("PaySum"), Engine::FromMicros(total)},
               {QStringLiteral("YhSum"), 0.0},
               {QStringLiteral("Banknum"), kBank},
               {QStringLiteral("Zy"), QStringLiteral("月末付款")}},
              lines});
    }
    // Each customer buying on credit pays its oldest delivery, part of the
    // second.
    for (int k = 0; k < int(std::size(kKh)); ++k) {
        const QString kh = QLatin1String(kKh[k].num);
        std::vector<QVariantMap> lines;
        Engine::Micros total = 0;
        // Only deliveries with money still open count. The first one is taken in full and the
        // second at half its open amount.
        for (const Engine::OpenItem& it : Engine::OpenItems(db, Engine::OpenMode::YSK, kh)) {
            if (it.oldbilltypenum != QLatin1String("XSCK") || it.open <= 0 || lines.size() == 2)
                continue;
            const Engine::Micros take = lines.empty() ? it.open : it.open / 2;
            lines.push_back(line(it, "YesGet", "NoGet", "ThisGet", take));
            total += take;
        }
        if (lines.empty())
            continue;
        post({QStringLiteral("XSSK"),
              {},
              {{QStringLiteral("KhNum"), kh},
               {QStringLiteral("GetType"), QStringLiteral("应收款")},
               {QStringLiteral("GetTypenum"), 0},
               {QStringLiteral("GetSum"), Engine::FromMicros(total)},
               {QStringLiteral("YhSum"), 0.0},
               {QStringLiteral("Banknum"), kBank},
               {QStringLiteral("Zy"), QStringLiteral("月末收款")}},
              lines});
    }
    // The office pays in advance, and the advance settles its oldest bill.
    const QString office = QLatin1String(kKh[kCompany].num);
    // Writes an advance received from the office customer, then offsets it against the first open
    // delivery in the order OpenItems returns them. Nothing is posted when no such delivery
    // exists.
    std::vector<Engine::OpenItem> dues = Engine::OpenItems(db, Engine::OpenMode::YSK, office);
    const auto due = std::find_if(dues.begin(), dues.end(), [](const Engine::OpenItem& it) {
        return it.oldbilltypenum == QLatin1String("XSCK") && it.open > 0;
    });
    if (due != dues.end()) {
        const QString advance = post({QStringLiteral("XSSK"),
                                      {},
                                      {{QStringLiteral("KhNum"), office},
                                       {QStringLiteral("GetType"), QStringLiteral("预收款")},
                                       {QStringLiteral("GetTypenum"), 1},
                                       {QStringLiteral("GetSum"), 500.0},
                                       {QStringLiteral("YhSum"), 0.0},
                                       {QStringLiteral("Banknum"), kBank},
                                       {QStringLiteral("Zy"), QStringLiteral("预收货款")}},
                                      {}});
        // The advance is recognised among the open advance items by the number post returned.
        for (const Engine::OpenItem& adv : Engine::OpenItems(db, Engine::OpenMode::YUSK, office)) {
            if (adv.oldbillnum != advance)
                continue;
            // The write-off takes the smaller of the advance and the delivery's open amount, so
            // neither side is over-settled. Both lines carry the same amount, with tabs 1 and 2
            // marking the two sides.
            const Engine::Micros take = std::min(adv.open, due->open);
            post({QStringLiteral("ZJHX"),
                  {},
                  {{QStringLiteral("Othbilltype"), QStringLiteral("预收冲应收")},
                   {QStringLiteral("Othbilltypenum"), 0},
                   {QStringLiteral("Khnum"), office},
                   {QStringLiteral("Gysnum"), kNone},
                   {QStringLiteral("Zy"), QStringLiteral("预收款冲抵货款")}},
                  {line(adv, "YesHx", "NoHx", "ThisHx", take, 1),
                   line(*due, "YesHx", "NoHx", "ThisHx", take, 2)}});
        }
    }
    // The month's freight, paid from the bank.
    MustExec(db,
             QStringLiteral("INSERT INTO Z_Fare (Sortnum, Sortname, Farename, Rem, py) "
                            "VALUES ('', '', ?, '', 'YSF')"),
             {QStringLiteral("运输费")});
    const QString fare =
        ScalarOn(db, QStringLiteral("SELECT Autoid FROM Z_Fare WHERE Farename = ?"),
                 {QStringLiteral("运输费")})
            .toString();
    post({QStringLiteral("FARE"),
          {},
          {{QStringLiteral("Banknum"), kBank}, {QStringLiteral("Zy"), QStringLiteral("本月运费")}},
          {{{QStringLiteral("Fareitemsnum"), fare},
            {QStringLiteral("Fareitems"), QStringLiteral("运输费")},
            {QStringLiteral("Unitsum"), 320.0},
            {QStringLiteral("Rem"), QStringLiteral("送货运费")}}}});
    // Cash for the till, from the bank.
    post({QStringLiteral("ZJDB"),
          {},
          {{QStringLiteral("Banknum"), kBank},
           {QStringLiteral("inBanknum"), kCash},
           {QStringLiteral("DBSum"), 1000.0},
           {QStringLiteral("Zy"), QStringLiteral("备用金")}},
          {}});
}

// Gives fixed text forms for dates, times and doubles (15 significant digits), so equal plans
// describe identically.
QString describeValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Writes the cycle: each line naming "@tag" gets that bill's number (the
// engine gives a line drawn from a delivery or consignment line its cost).
bool fillCycle(const QSqlDatabase& db, const std::vector<CycleBill>& cycle,
               const Engine::Actor& who, QString& why)
{
    QHash<QString, QString> numbers;
    for (const CycleBill& c : cycle) {
        // A copy, so the plan's "@tag" placeholders stay intact for Describe.
        Engine::Bill b = c.bill;
        for (QVariantMap& l : b.lines) {
            const QString ref = l.value(QStringLiteral("OldbillNum")).toString();
            if (!ref.startsWith(QLatin1Char('@')))
                continue;
            l.insert(QStringLiteral("OldbillNum"), numbers.value(ref.mid(1)));
        }
        Engine::Outcome o = Engine::SaveBill(db, b, who);
        if (o.ok)
            o = Engine::ApproveBill(db, b.code, o.billnum, who);
        if (o.ok && c.stop)
            o = Engine::StopOrder(db, b.code, o.billnum,
                                  {who.user, [](const QString&, const QString&) { return true; }});
        if (!o.ok) {
            why = QStringLiteral("%1 %2: %3").arg(b.code, c.tag, o.message);
            return false;
        }
        numbers.insert(c.tag, o.billnum);
    }
    return true;
}

// The members, after the month and its cycle: two card types, five cards
// (three holding stored value, three linked to the shop's customers), member
// deliveries in the shop, one paid from its card's stored value, and a
// return refunded to that card, all through the member library and the
// engine as the windows make them. The shop starts its cards on the 28th:
// the types, then the cards in the order of their numbers with the money
// of their deposits, before the members' deliveries of the day. (A card
// issued earlier would have made the month's wholesale deliveries to its
// customer member deliveries, which the month's bills are not.)
void memberStep(const QSqlDatabase& db, const QDate& month, const Engine::Actor& who, QString& why)
{
    const QString user = who.user;
    // Keeps only the first failure's message, so the earliest cause reaches the caller.
    auto need = [&](const Engine::Outcome& o, const QString& what) {
        if (!o.ok && why.isEmpty())
            why = what + QStringLiteral(": ") + o.message;
        return o.ok;
    };
    const QVariantMap gold{{QStringLiteral("Membertype"), QStringLiteral("金卡")},
                           {QStringLiteral("IsJf"), 1},
                           {QStringLiteral("IsJfcs"), 1},
                           {QStringLiteral("JFCSFen"), 5}};
    const QVariantMap stored{{QStringLiteral("Membertype"), QStringLiteral("储值卡")},
                             {QStringLiteral("IsCZ"), 1},
                             {QStringLiteral("IsCZZS"), 1},
                             {QStringLiteral("IsJf"), 1},
                             {QStringLiteral("IsJfcs"), 1},
                             {QStringLiteral("JFCSFen"), 2}};
    const QDate day = month.addDays(27);
    const QDateTime typesMade(day, QTime(8, 30));
    Engine::Outcome t = ::Members::SaveCardType(db, gold, {}, {}, user, typesMade);
    if (!need(t, QStringLiteral("金卡")))
        return;
    // SaveCardType returns the new type's id in the outcome's bill number field.
    const int goldId = t.billnum.toInt();
    t = ::Members::SaveCardType(db, stored, {{500, 50, QStringLiteral("充500送50")}}, {}, user,
                                typesMade);
    if (!need(t, QStringLiteral("储值卡")))
        return;
    const int storedId = t.billnum.toInt();
    // One card to issue. kh is an index into kKh. Cards that leave stored out get false, so they
    // take the gold type. received is the cash paid in at issue.
    struct CardDef
    {
        const char* card;
        const char* name;
        const char* sex;
        const char* phone;
        int kh; // index of the linked customer, -1 for none
        bool stored;
        double received;
        const char* password;
    };
    const CardDef cards[] = {
        {.card = "HY0001",
         .name = "赵敏",
         .sex = "女",
         .phone = "13601010001",
         .kh = 2,
         .stored = true,
         .received = 500,
         .password = "1234"},
        {.card = "HY0002",
         .name = "孙强",
         .sex = "男",
         .phone = "13601010002",
         .kh = 3,
         .stored = true,
         .received = 200,
         .password = ""},
        {.card = "HY0003",
         .name = "周婷",
         .sex = "女",
         .phone = "13601010003",
         .kh = 1,
         .received = 0,
         .password = ""},
        {.card = "HY0004",
         .name = "吴磊",
         .sex = "男",
         .phone = "13601010004",
         .kh = -1,
         .received = 0,
         .password = ""},
        {.card = "HY0005",
         .name = "郑丽",
         .sex = "女",
         .phone = "13601010005",
         .kh = -1,
         .stored = true,
         .received = 100,
         .password = ""},
    };
    // Cards are issued ten minutes apart from 09:00, after the types made at 08:30, so their times
    // follow the order of their numbers.
    QDateTime issued(day, QTime(9, 0));
    for (const CardDef& c : cards) {
        QVariantMap card{{QStringLiteral("Cardnum"), QLatin1String(c.card)},
                         {QStringLiteral("Membertypenum"), c.stored ? storedId : goldId},
                         {QStringLiteral("Hyname"), QString::fromUtf8(c.name)},
                         {QStringLiteral("sex"), QString::fromUtf8(c.sex)},
                         {QStringLiteral("Phone"), QLatin1String(c.phone)},
                         {QStringLiteral("Py"), GetPy(QString::fromUtf8(c.name))}};
        if (c.kh >= 0) {
            card.insert(QStringLiteral("Linkkhnum"), QLatin1String(kKh[c.kh].num));
            card.insert(QStringLiteral("Linkkhname"), QString::fromUtf8(kKh[c.kh].name));
        }
        ::Members::Money m;
        m.received = c.received;
        // The stored value credited comes from the stored-value type's rules for the amount
        // received, including any bonus those rules give.
        m.credited = ::Members::StoredValueFor(db, storedId, c.received);
        // Only cards with money paid in name the cash account, so cards with no deposit move no
        // money.
        if (c.received != 0) {
            m.banknum = kCash;
            m.bankname = QStringLiteral("现金");
        }
        if (!need(::Members::IssueCard(db, card, m, QLatin1String(c.password), user, issued),
                  QLatin1String(c.card)))
            return;
        issued = issued.addSecs(10 * 60);
    }
    // Saves and approves a member sale with the card password to use. The outcome goes through
    // need.
    auto post = [&](Engine::Bill b, const QString& password) {
        b.header.insert(QStringLiteral("Billdate"), day);
        // The save marks the bill with its customer's card.
        b.header.remove(QStringLiteral("IsHy"));
        b.header.remove(QStringLiteral("Cardnum"));
        b.cardPassword = password;
        Engine::Outcome o = Engine::SaveBill(db, b, who);
        if (o.ok)
            o = Engine::ApproveBill(db, b.code, o.billnum, who);
        return need(o, b.code + QLatin1Char(' ') + day.toString(Qt::ISODate));
    };
    // HY0001's shop pays from the card; HY0003's pays in cash; HY0002's
    // pays part from its card.
    Engine::Bill a = delivery(day, 2, kShopCk, 3, QStringLiteral("会员消费"));
    a.lines = {goodsLine(0, kShopCk, false, 10, 2.00), goodsLine(1, kShopCk, false, 6, 3.50)};
    a.header.insert(QStringLiteral("GetSum"), totalOf(a));
    a.header.insert(QStringLiteral("IsCzGet"), 1);
    a.header.insert(QStringLiteral("Banknum"), kNone);
    if (!post(a, QStringLiteral("1234")))
        return;
    // Customer index 1 is linked to the gold card HY0003. 12 cartons at 3.80 make 45.60, paid in
    // full in cash.
    Engine::Bill b = delivery(day, 1, kShopCk, 3, QStringLiteral("会员消费"));
    b.lines = {goodsLine(4, kShopCk, false, 12, 3.80)};
    settleDelivery(b, Pay::Full, kCash);
    if (!post(b, {}))
        return;
    // Customer index 3 is linked to HY0002. Of the 40.00 for 20 bottles, 25.00 is marked as taken
    // from stored value.
    Engine::Bill c = delivery(day, 3, kShopCk, 3, QStringLiteral("会员消费"));
    c.lines = {goodsLine(0, kShopCk, false, 20, 2.00)};
    c.header.insert(QStringLiteral("GetSum"), 25.0);
    c.header.insert(QStringLiteral("IsCzGet"), 1);
    c.header.insert(QStringLiteral("Banknum"), kNone);
    if (!post(c, {}))
        return;
    // Two cans of HY0001's come back, refunded to the card.
    Engine::Bill r;
    r.code = QStringLiteral("XSTH");
    r.header = {{QStringLiteral("KhNum"), QLatin1String(kKh[2].num)},
                {QStringLiteral("SelCkNum"), kShopCk},
                {QStringLiteral("YgNum"), QLatin1String(kYg[3].num)},
                {QStringLiteral("Bmnum"), QLatin1String(kBm[kYg[3].bm].num)},
                {QStringLiteral("BillReBate"), 100.0},
                {QStringLiteral("Zy"), QStringLiteral("会员退货")},
                {QStringLiteral("GetSum"), 7.0},
                {QStringLiteral("IsCzGet"), 1},
                {QStringLiteral("Banknum"), kNone}};
    r.lines = {goodsLine(1, kShopCk, false, 2, 3.50)};
    // The last step. A failure is recorded in why by need, and the caller checks it.
    post(r, {});
}

} // namespace

// The first day of the month before today's month. Any day in March gives the first of February,
// and any day in January gives the first of December of the previous year.
QDate StartMonth(const QDate& today)
{
    const QDate before = today.addMonths(-1);
    return QDate(before.year(), before.month(), 1);
}

// The plan is always anchored to the first of the given month, whatever day is passed. The same
// Stock map feeds makeBills and then addWarehouseBills, so the end-of-month bills act on the
// month's closing stock. The plan depends only on the month, since the sequence has a fixed seed.
Plan MakePlan(const QDate& month)
{
    Plan p;
    p.month = QDate(month.year(), month.month(), 1);
    addMaster(p.master, p.month);
    Stock stock;
    p.bills = makeBills(p.month, stock);
    addWarehouseBills(p.bills, p.month, stock);
    p.cycle = makeCycle(p.month);
    return p;
}

// One text line per value: the month, the step labels, each master statement with its bound
// values, then every bill and cycle bill with its header and line fields. QVariantMap iterates its
// keys in sorted order, so the text is stable for an equal plan.
QString Describe(const Plan& plan)
{
    QStringList out;
    out << plan.month.toString(Qt::ISODate);
    // The steps written after the month's bills, by version.
    out << QStringLiteral("funds step 1");
    // Raised when the member step writes other content, so that sample
    // templates built before are built again (2: the cards dated in the
    // month).
    out << QStringLiteral("member step 2");
    // The master statements are listed with their bound values, so a changed name or price changes
    // the text.
    for (const Statement& s : plan.master) {
        out << s.sql;
        for (const QVariant& v : s.binds)
            out << describeValue(v);
    }
    auto map = [&](const QVariantMap& m) {
        for (auto it = m.begin(); it != m.end(); ++it)
            out << it.key() + QLatin1Char('=') + describeValue(it.value());
    };
    for (const Engine::Bill& b : plan.bills) {
        out << QStringLiteral("bill ") + b.code;
        map(b.header);
        for (const QVariantMap& l : b.lines)
            map(l);
    }
    for (const CycleBill& c : plan.cycle) {
        out << QStringLiteral("cycle ") + c.tag + QLatin1Char(' ') + c.bill.code +
                   (c.stop ? QStringLiteral(" stop") : QString());
        map(c.bill.header);
        for (const QVariantMap& l : c.bill.lines)
            map(l);
    }
    return out.join(QLatin1Char('\n'));
}

// All writes run in one transaction through TryTransaction. When any step reports failure, the
// lambda returns false. On failure a step's own message in why replaces whatever TryTransaction
// put in *error; error may be null.
bool FillDemoCompany(const QSqlDatabase& db, const QDate& month, QString* error)
{
    // The plan is built in full before the transaction begins.
    const Plan plan = MakePlan(month);
    QString why;
    const bool ok = TryTransaction(
        db,
        [&] {
            // The ledger views of the embedded back end call these.
            Engine::RegisterSqlFunctions(db);
            // Master data goes in before the account set is started, so openings and partners
            // exist when it starts.
            for (const Statement& s : plan.master)
                MustExec(db, s.sql, s.binds);
            // Bills are written only after the account set has been started on the plan's month.
            const StartOutcome started = StartAccountSetOn(db, plan.month);
            if (!started.started) {
                why = started.message;
                return false;
            }
            const Engine::Actor who{kUser, {}};
            // Each bill is copied so the plan stays unchanged. Plan order is date order, so
            // approvals see stock and balances as they build up. The first failure ends the
            // transaction with its code and date.
            for (Engine::Bill b : plan.bills) {
                Engine::Outcome o = Engine::SaveBill(db, b, who);
                if (o.ok)
                    o = Engine::ApproveBill(db, b.code, o.billnum, who);
                if (!o.ok) {
                    why = QStringLiteral("%1 %2: %3")
                              .arg(b.code,
                                   b.header.value(QStringLiteral("Billdate"))
                                       .toDate()
                                       .toString(Qt::ISODate),
                                   o.message);
                    return false;
                }
            }
            // fundsStep reports only through why, so why is checked before the cycle runs.
            // fillCycle returns false on failure.
            fundsStep(db, plan.month, who, why);
            if (!why.isEmpty() || !fillCycle(db, plan.cycle, who, why))
                return false;
            memberStep(db, plan.month, who, why);
            if (!why.isEmpty())
                return false;
            // Costs as the reports would show them, with nothing left queued.
            Engine::RecomputeCosts(db, QStringLiteral("edit"));
            return true;
        },
        error);
    if (!ok && error && !why.isEmpty())
        *error = why;
    return ok;
}

} // namespace DemoCompany
