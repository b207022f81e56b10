// Factory rows that the master-data windows start from: the roots of the
// category trees, the word-book kinds with their built-in words, the cash
// account; and the city rows of the configuration database.
#include "Dm.h"
#include "SchemaParts.h"
#include "Syspy.h"

namespace Schema {

namespace {

struct WordKind
{
    const char* typenum;
    const char* name;
    const char* words; // built-in words, separated by blanks
};

// clang-format off
const WordKind kWordKinds[] = {
    {"01", "计量单位", "个 件 只 台 套 箱 包 袋 瓶 盒 支 条 张 本 双 米 千克 克 吨 升"},
    {"02", "区域", ""},
    {"03", "行业", ""},
    {"06", "学历", "小学 初中 高中 中专 大专 本科 硕士 博士"},
    {"07", "专业", ""},
    {"08", "民族",
     "汉族 蒙古族 回族 藏族 维吾尔族 苗族 彝族 壮族 布依族 朝鲜族 满族 侗族 瑶族 白族 土家族 "
     "哈尼族 哈萨克族 傣族 黎族 傈僳族 佤族 畲族 高山族 拉祜族 水族 东乡族 纳西族 景颇族 "
     "柯尔克孜族 土族 达斡尔族 仫佬族 羌族 布朗族 撒拉族 毛南族 仡佬族 锡伯族 阿昌族 普米族 "
     "塔吉克族 怒族 乌孜别克族 俄罗斯族 鄂温克族 德昂族 保安族 裕固族 京族 塔塔尔族 独龙族 "
     "鄂伦春族 赫哲族 门巴族 珞巴族 基诺族"},
    {"09", "籍贯", ""},
    {"10", "职务", ""},
    {"11", "开户行", "中国工商银行 中国农业银行 中国银行 中国建设银行 交通银行 中国邮政储蓄银行"},
    {"12", "摘要", ""},
    {"13", "品牌", ""},
    {"14", "产地", ""},
    {"15", "货位", ""},
    {"16", "聘用形式", "正式 试用 临时 兼职 实习"},
    {"18", "收入范围", "1000元以下 1000-3000元 3000-5000元 5000-10000元 10000元以上"},
};
// clang-format on

} // namespace

void InsertMasterFactoryRows(const QSqlDatabase& db, bool fresh)
{
    // Roots of the coded trees; ismr 1 keeps them through a rebuild.
    const char* const roots[][2] = {{"GS", "全部商品"}, {"KH", "全部客户"}, {"GYS", "全部供应商"}};
    for (const auto& r : roots)
        if (!HasRow(db, QStringLiteral("SELECT 1 FROM Z_Sort WHERE Modname=? AND Sortnum='00'"),
                    {QLatin1String(r[0])}))
            MustExec(db,
                     QStringLiteral("INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum, Cj, "
                                    "ismr, Maxchild) VALUES (?, '00', ?, '0', 1, 1, 0)"),
                     {QLatin1String(r[0]), QString::fromUtf8(r[1])});

    // Built-in words cannot be deleted or changed by the operator, so a
    // missing one is one a later revision added.
    int items = 0;
    for (const WordKind& k : kWordKinds) {
        ++items;
        if (!HasRow(db, QStringLiteral("SELECT 1 FROM Z_Wordsort WHERE typenum=?"),
                    {QLatin1String(k.typenum)}))
            MustExec(db,
                     QStringLiteral(
                         "INSERT INTO Z_Wordsort (typenum, typename, items) VALUES (?, ?, ?)"),
                     {QLatin1String(k.typenum), QString::fromUtf8(k.name), items});
        const QStringList words =
            QString::fromUtf8(k.words).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& w : words)
            if (!HasRow(db, QStringLiteral("SELECT 1 FROM Z_Wordbook WHERE Typenum=? AND Words=?"),
                        {QLatin1String(k.typenum), w}))
                MustExec(db,
                         QStringLiteral("INSERT INTO Z_Wordbook (Typenum, Words, py, gd) "
                                        "VALUES (?, ?, ?, 1)"),
                         {QLatin1String(k.typenum), w, GetPy(w, 2, 255)});
    }

    // The cash account every set starts with; the operator may rename it,
    // so an upgrade leaves it as it is.
    if (fresh)
        MustExec(db,
                 QStringLiteral("INSERT INTO Z_Bank (Banknum, Bankname, py, QcBankBal, BankBal, "
                                "isstop) VALUES ('0001', '现金', 'XJ', 0, 0, 0)"));
}

void InsertConfigFactoryRows(const QSqlDatabase& db)
{
    const QStringList lines =
        QString::fromUtf8(CityRowsText()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    int id = 0;
    for (const QString& line : lines) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        MustExec(db, QStringLiteral("INSERT INTO City (id, Citynum, city) VALUES (?, ?, ?)"),
                 {++id, line.left(blank), line.mid(blank + 1)});
    }
}

} // namespace Schema
