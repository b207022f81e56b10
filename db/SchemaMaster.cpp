// Master data: goods and their units, partners, employees, departments,
// warehouses, settlement accounts, expense and other items, the word book
// and the member cards.
#include "SchemaDsl.h"
#include "SchemaParts.h"

namespace Schema {

namespace {
void master(std::vector<Table>& out, const QString& name, const char* cols, const char* key,
            Clear clear = Clear::MasterOrOpening)
{
    out.push_back({name, Cols(cols), {Unique(name, key)}, clear});
}

// A family whose names are unique as well as its codes.
void namedMaster(std::vector<Table>& out, const QString& name, const char* cols, const char* key,
                 const char* nameCol, Clear clear = Clear::MasterOrOpening)
{
    out.push_back({name, Cols(cols), {Unique(name, key), Unique(name, nameCol)}, clear});
}
} // namespace

void AddMasterTables(std::vector<Table>& out)
{
    master(out, QStringLiteral("Z_Goods"),
           "Autoid id, Goodsnum c!, Goodsname s, spec s, GoodsSortnum c, Goodssortname s,"
           "Units s, Bar c, fzunits s, Minstock n, Maxstock n, Pinpai s, candi s, hw s,"
           "Mrgysnum c, Mrgys s, Mrcknum c, Mrckname s, Hstypenum i, Hstype s, IsLocknumRun f,"
           "IsAutoPihao f, IsBzqRun f, Bzq i, Bxq i, xsStopDay i, Py s, rem s, custum1 s,"
           "custum2 s, custum3 s, Photo b, Photo2 b, Createdate t, Username s, Isstop f, Sel f",
           "Goodsnum");
    // Bar codes are looked up one at a time (a scan, the import's check
    // that a code is not another goods' already).
    out.back().indexes.push_back(Plain(QStringLiteral("Z_Goods"), "Bar"));
    out.push_back({QStringLiteral("Z_GoodsUnits"),
                   Cols("Autoid id, GoodsId i, Goodsnum c!, Unitstypenum i, Unitstype s,"
                        "Units c!, Fzsf n, Bar c, JhPrice p, xsPrice p, PfPrice p, VipPrice p,"
                        "WtPrice p, OnePrice p, TwoPrice p, TrePrice p, LastInPrice p,"
                        "LastOutPrice p, JfSum n"),
                   {Unique(QStringLiteral("Z_GoodsUnits"), "Goodsnum,Unitstypenum"),
                    Plain(QStringLiteral("Z_GoodsUnits"), "Goodsnum,Units"),
                    Plain(QStringLiteral("Z_GoodsUnits"), "Bar")},
                   Clear::MasterOrOpening});
    master(out, QStringLiteral("Z_Kh"),
           "Autoid id, khnum c!, khname s, py s, khsortnum c, khsortname s, Gradenum i, Grade s,"
           "Area s, Hytype s, lxman s, tel s, fax s, phone s, address s, post s, email s, QQ s,"
           "Bankname s, banknum s, shengfen s, diqu s, xianshi s, xysum n, JsDay i, rem s,"
           "Qcys n, Qcyus n, Qckhbal n, YsSum n, YusSum n, khbal n, Createdate t, CreateCzy s,"
           "isstop f, Sel f",
           "khnum");
    master(out, QStringLiteral("Z_Gys"),
           "Autoid id, gysnum c!, gysname s, py s, GysSortnum c, Gyssortname s, lxman s, tel s,"
           "fax s, phone s, Address s, post s, email s, http s, bankname s, banknum s, xysum n,"
           "JsDay i, rem s, Qcyf n, Qcyuf n, QcGysBal n, YfSum n, YufSum n, gysbal n,"
           "Createdate t, CreateCzy s, isstop f, Sel f",
           "gysnum");
    master(out, QStringLiteral("Z_Yg"),
           "Autoid id, ygnum c!, ygname s, py s, bmnum c, bmname s, sex s, birthday d,"
           "Workday d, zhiwu s, Xueli s, Zhuanye s, Minzu s, Jg s, Lytype s, HYZK s, ZZmm s,"
           "sfznum s, school s, Address s, Phone s, qq s, Email s, Tel s, basicgz n, Khbank s,"
           "Khbanknum s, Photo b, Rem s, createDate t, CreateCzy s, isstop f, StopDay d,"
           "StopWhy s, Sel f",
           "ygnum");
    namedMaster(out, QStringLiteral("Z_Bm"),
                "Autoid id, bmnum c!, bmname s, Entmen s, rem s, py s, isstop f", "bmnum",
                "bmname");
    // Cktypenum (0 普通仓, 1 赠品仓) is written with Cktype: the ledger views
    // read the number.
    namedMaster(out, QStringLiteral("Z_Ck"),
                "Autoid id, cknum c!, ckname s, Entmen s, Cktype s, Cktypenum i, rem s, py s,"
                "isstop f",
                "cknum", "ckname");
    // The rebuild keeps the cash account "0001" (its own statements clear
    // the other accounts and the balances), so the table is not emptied.
    namedMaster(out, QStringLiteral("Z_Bank"),
                "Autoid id, Banknum c!, Bankname s, py s, Yhname s, Yhnum s, rem s, QcBankBal n,"
                "BankBal n, isstop f",
                "Banknum", "Bankname", Clear::Never);
    // Expense items and other income and expense items are keyed by Autoid
    // (the bill lines store it as text); their names are unique.
    out.push_back({QStringLiteral("Z_Fare"),
                   Cols("Autoid id, Sortnum c, Sortname s, Farename s, Rem s, py s"),
                   {Unique(QStringLiteral("Z_Fare"), "Farename")},
                   Clear::MasterOrOpening});
    out.push_back({QStringLiteral("Z_OthIO"),
                   Cols("Autoid id, Othiotypenum i, Othiotype s, OthIoname s, Rem s, py s"),
                   {Unique(QStringLiteral("Z_OthIO"), "OthIoname")},
                   Clear::MasterOrOpening});
    out.push_back({QStringLiteral("Z_Wordsort"),
                   Cols("Autoid id, typenum c!, typename s, items i"),
                   {Unique(QStringLiteral("Z_Wordsort"), "typenum")}});
    out.push_back({QStringLiteral("Z_Wordbook"),
                   Cols("Autoid id, Typenum c!, Words c!, py s, gd f"),
                   {Unique(QStringLiteral("Z_Wordbook"), "Typenum,Words")}});

    // Member cards, their types and the member ledger. A customer holds at
    // most one card: the sales bills find a bill's card by its customer.
    out.push_back(
        {QStringLiteral("Z_Member"),
         Cols("Autoid id, Cardnum c!, Membertypenum i, Membertype s, Ztnum i, ztname s, Hyname s,"
              "Py s, sex s, zjnum s, Phone s, tel s, email s, qq s, Glbirdate d, Ylbirdate d,"
              "Hyadd s, Likes s, Minzu s, jiguan s, whcd s, gzdw s, srfw s, rem s, Colum1 s,"
              "Colum2 s, Colum3 s, ygnum c, ygname s, Linkkhnum c, Linkkhname s, Jshynum c,"
              "jshyname s, czy s, crdate t, IsYxq f, YxSdate d, YxEdate d, IsYxcs f, CsSum n,"
              "CardPsw s, IsStop f, IsSel f, Czsum n, CzAllsum n, Czusesum n, Jfsum n,"
              "JfAllsum n, Jfusesum n, XFAllsum n, Xfcssum n, Lastxfdate t, SkAllSum n,"
              " QcCzsum n"),
         {Unique(QStringLiteral("Z_Member"), "Cardnum"),
          Index{QStringLiteral("UX_Z_Member_Linkkhnum"),
                {QStringLiteral("Linkkhnum")},
                true,
                false,
                QStringLiteral("Linkkhnum IS NOT NULL AND Linkkhnum <> ''")},
          Plain(QStringLiteral("Z_Member"), "Membertypenum")},
         Clear::MasterOrOpening});
    out.push_back(
        {QStringLiteral("Z_Membertype"),
         Cols("Autoid id, Membertype s, XSsum n, IsJf f, IsJfje f, Jfjesum n, JfjeFen n,"
              "IsJfcs f, JFCSFen n, IsJfGoods f, IsJfGoodssort f, IsJFAutoup f, JfUptype i,"
              "JfupFen n, JfUpMembertype s, JfUpMembertypeId i, IsCZ f, MrCzSum n, IsCzjf f,"
              "Czjfsum n, CzjfFen n, IsCZZS f, IsZK f, IsZKlu f, ZKluSum n, IsZkGoodsPrice f,"
              "ZKGoodsPrice s, ZKGoodsPricenum i, IsYxq f, CardYxq i, IsYxcs f, CardYxcs i,"
              "Czy s, Creatdate t"),
         {Unique(QStringLiteral("Z_Membertype"), "Membertype")},
         Clear::MasterOrOpening});
    // The rules of a card type: top-up bonus tiers, points per goods
    // category (by the category's parent), points per goods unit. LSID is
    // declared for older sets' sake and stays empty.
    out.push_back({QStringLiteral("Z_MemberCZFA"),
                   Cols("Autoid id, Membertypenum i, LSID s, czsum n, zssum n, rem s"),
                   {Plain(QStringLiteral("Z_MemberCZFA"), "Membertypenum")},
                   Clear::MasterOrOpening});
    out.push_back({QStringLiteral("Z_MemberGSFA"),
                   Cols("Autoid id, Membertypenum i, LSID s, GoodsSortnum c, GoodsSort s, fnum c,"
                        "jfsum n, rem s"),
                   {Plain(QStringLiteral("Z_MemberGSFA"), "Membertypenum,GoodsSortnum")},
                   Clear::MasterOrOpening});
    out.push_back({QStringLiteral("Z_MemberGoodsFA"),
                   Cols("Autoid id, Membertypenum i, LSID s, Goodsnum c, Units c, jfsum n, rem s"),
                   {Plain(QStringLiteral("Z_MemberGoodsFA"), "Membertypenum")},
                   Clear::MasterOrOpening});
    // Goods that members may take for points: one row per goods unit.
    out.push_back({QStringLiteral("Z_MemberDhGoods"),
                   Cols("Autoid id, Goodsunitsid i, Goodsnum c, Unitstypenum i, Unitstype s,"
                        "Units c, Fzsf n, basicunits s, JfSum n, czy s, Indate t"),
                   {Unique(QStringLiteral("Z_MemberDhGoods"), "Goodsunitsid")},
                   Clear::MasterOrOpening});
    out.push_back({QStringLiteral("B_Member"),
                   Cols("Autoid id, Cardnum c!, Cztypenum s, Cztype s, GetSum n, CzSum n,"
                        "XFsum n, CzYesum n, JfSum n, JfYeSum n, banknum c, bankname s,"
                        "Billnum c, Rem s, Czy s, Indate t, Isxsth f, Istk f"),
                   // A card's totals are summed from its rows at every
                   // approval and card operation: the card's key carries the
                   // amounts the sums read, so that they come from the
                   // index alone instead of one table page per row.
                   {Plain(QStringLiteral("B_Member"), "Cardnum,CzSum,JfSum,Cztypenum,GetSum"),
                    Plain(QStringLiteral("B_Member"), "Billnum")},
                   Clear::Business});
    // The log of text messages sent, one row per message that left.
    out.push_back({QStringLiteral("B_SMs"),
                   Cols("Autoid id, stype s, stypenum i, xm s, Phone s, sms s, Indate t, czy s,"
                        "xmnum c"),
                   {},
                   Clear::Business});
    // The lines of a points redemption, numbered as one redemption.
    out.push_back({QStringLiteral("B_MemberJFDH"),
                   Cols("Autoid id, Billnum c, Rownum i, Cardnum c!, goodsnum c, Unitstypenum i,"
                        "Unitstype s, Units c, Cknum c, Batchnum c, Quantity n, Fzsf n,"
                        "Basicquan n, JfSum n, basicjfsum n, goodsUnitsid i, Rem s, Czy s,"
                        "Indate t, Istk f"),
                   {Plain(QStringLiteral("B_MemberJFDH"), "Cardnum"),
                    Plain(QStringLiteral("B_MemberJFDH"), "Billnum")},
                   Clear::Business});
}

} // namespace Schema
