// Writes the factory print template of every bill type into a folder:
//
//   velmora_make_templates share/velmora/report/save
//
// The shipped files are the committed output; run it again after changing
// the layout below or the print data, and commit what it wrote. Every
// field a template names is taken from the type's print data, so a file
// never names a column its type does not deliver.
#include "BillTypes.h"
#include "PrintData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// These three names must equal the aliases that PrintData::Layout gives its sets, because every
// field and sum item in a template names its dataset by them.
const char* const kMain = "主项数据";
const char* const kLines = "明细数据";
const char* const kLines2 = "明细数据2";

// 210 mm of A4 width minus two 15 mm side margins gives 180, which matches the left and right
// values of the margins array that document writes.
const double kWidth = 180; // A4 portrait inside margins of 15 mm
// The height of one bill-header row and of one line row; the column header uses 7 and the totals
// band 2 * 6 + 3 = 15.
const double kRow = 6;

// A column of the lines: its caption, the field (empty: the line number)
// and its width; the name column (width 0) takes what the others leave.
struct Col
{
    const char* caption;
    const char* field;
    double width;
    // Besides "text", the layouts use "date", "quan", "price", "sum" and "number:2"; alignOf turns
    // these into an alignment.
    const char* format = "text";
};

// What a type's lines show, and which of their columns are summed.
struct Lines
{
    std::vector<Col> cols;
    // Each entry is compared against Col::field, so a sum appears only under a column that shows
    // the same field.
    std::vector<const char*> sums; // fields summed in the totals
    // Sets which field lineTotals prints a second time as the capital-numeral amount; it must also
    // be a field of the lines set, or fieldName stops the tool.
    const char* amount = nullptr;  // summed again in capital numerals
    // Types with a second group of lines: the group's caption in the
    // first column of each band.
    const char* group1 = nullptr;
    // lineBand writes group1 in the first band and group2 in the second band, in the first
    // empty-field column after column 0.
    const char* group2 = nullptr;
};

// The empty field makes lineBand print the 行号 variable here instead of reading a column.
const Col kNo{"序号", "", 8};
const Col kCode{"商品编号", "Goodsnum", 20};
// Width 0 makes this column take what the others leave. For tradeLines(true, true) the others add
// up to 152, so the name column is 28 wide; without the warehouse they add up to 134, giving 46.
const Col kName{"商品名称", "Goodsname", 0};
const Col kSpec{"规格", "spec", 18};
const Col kUnit{"单位", "units", 10};
const Col kStore{"仓库", "ckname", 18};

Lines goodsLines(std::vector<Col> figures, std::vector<const char*> sums, const char* amount,
                 bool lineWarehouse)
{
    // The columns always start with the number, code, name, spec and unit. The line warehouse
    // comes next when asked for, and the type's figures follow.
    Lines l;
    l.cols = {kNo, kCode, kName, kSpec, kUnit};
    if (lineWarehouse)
        l.cols.push_back(kStore);
    l.cols.insert(l.cols.end(), figures.begin(), figures.end());
    l.sums = std::move(sums);
    l.amount = amount;
    return l;
}

// Bills that move goods print each line's warehouse; orders have none.
Lines tradeLines(bool rebateTax, bool lineWarehouse)
{
    std::vector<Col> figures{{"数量", "Quantity", 16, "quan"}, {"单价", "Price", 16, "price"}};
    if (rebateTax) {
        figures.push_back({"折扣%", "Rebate", 12, "number:2"});
        figures.push_back({"税率%", "Tax", 12, "number:2"});
    }
    figures.push_back({"金额", "Unitsum", 22, "sum"});
    return goodsLines(figures, {"Quantity", "Unitsum"}, "Unitsum", lineWarehouse);
}

Lines storeLines(bool lineWarehouse)
{
    return goodsLines({{"数量", "Quantity", 18, "quan"},
                       {"单价", "Price", 18, "price"},
                       {"金额", "Unitsum", 24, "sum"}},
                      {"Quantity", "Unitsum"}, "Unitsum", lineWarehouse);
}

// The original bill number takes the remaining width: 180 - 132 = 48. ZJHX inserts a 14-wide
// column, which leaves 34.
Lines sourceLines(const char* done, const char* open, const char* now, const char* doneCap,
                  const char* openCap, const char* nowCap)
{
    Lines l;
    l.cols = {kNo,
              {"原单号", "oldbillnum", 0},
              {"单据类型", "mxbilltype", 20},
              {"单据日期", "oldbilldate", 20, "date"},
              {"单据金额", "oldtotsum", 20, "sum"},
              {doneCap, done, 20, "sum"},
              {openCap, open, 20, "sum"},
              {nowCap, now, 24, "sum"}};
    l.sums = {now};
    l.amount = now;
    return l;
}

// Only the item caption column is elastic, so it gets 180 - (8 + 40 + 52) = 80.
Lines itemLines(const char* field, const char* caption)
{
    Lines l;
    l.cols = {kNo, {caption, field, 0}, {"金额", "Unitsum", 40, "sum"}, {"备注", "rem", 52}};
    l.sums = {"Unitsum"};
    l.amount = "Unitsum";
    return l;
}

// A code not matched here yields an empty Lines. document calls this only when the type has a
// bound lines set.
Lines linesOf(const QString& code)
{
    if (code == "XSDD" || code == "CGDD")
        return tradeLines(true, false);
    if (code == "XSCK" || code == "XSTH" || code == "CGRK" || code == "CGTH")
        return tradeLines(true, true);
    if (code == "WTDX" || code == "STRK")
        return tradeLines(false, true);
    if (code == "QTCK" || code == "QTRK" || code == "SCLL" || code == "CPRK")
        return storeLines(true);
    if (code == "CKDB")
        return storeLines(false);
    // The inserted column has no field, so in each lines band it shows the group caption (成品 or
    // 组件) instead of a line number. Both groups use the same columns, so the second set must
    // deliver the same fields.
    if (code == "ZZCX") {
        Lines l = storeLines(true);
        l.cols.insert(l.cols.begin() + 1, Col{"类别", "", 12});
        l.group1 = "成品";
        l.group2 = "组件";
        return l;
    }
    if (code == "CKPD")
        return goodsLines({{"账面数量", "Quantity", 16, "quan"},
                           {"盘点数量", "Pdquan", 16, "quan"},
                           {"盈亏数量", "MoreQuan", 16, "quan"},
                           {"单价", "Price", 16, "price"},
                           {"盈亏金额", "MoreUnitsum", 22, "sum"}},
                          {"Quantity", "Pdquan", "MoreQuan", "MoreUnitsum"}, "MoreUnitsum", false);
    if (code == "SPTJ")
        return goodsLines({{"数量", "Quantity", 16, "quan"},
                           {"原单价", "Price", 16, "price"},
                           {"新单价", "NewPrice", 16, "price"},
                           {"调价金额", "Moresum", 22, "sum"}},
                          {"Quantity", "Moresum"}, "Moresum", false);
    if (code == "XSSK")
        return sourceLines("YesGet", "NoGet", "ThisGet", "已收金额", "未收金额", "本次收款");
    if (code == "CGFK")
        return sourceLines("Yespay", "Nopay", "Thispay", "已付金额", "未付金额", "本次付款");
    if (code == "ZJHX") {
        Lines l = sourceLines("YesHx", "NoHx", "ThisHx", "已核销", "未核销", "本次核销");
        l.cols.insert(l.cols.begin() + 1, Col{"类别", "", 14});
        l.group1 = "核销单据";
        l.group2 = "预收预付";
        return l;
    }
    if (code == "QTFK")
        return itemLines("Payitems", "付款项目");
    if (code == "QTSK")
        return itemLines("Getitems", "收款项目");
    if (code == "FARE")
        return itemLines("fareitems", "费用项目");
    return {};
}

// The header-only types print their amount in the totals.
const char* headerAmount(const QString& code)
{
    // Applies only to types without lines. ZJDB reads dbsum and every other such type reads tzsum,
    // which must exist in its main set.
    return code == "ZJDB" ? "dbsum" : "tzsum";
}

QJsonArray rect(double x, double y, double w, double h)
{
    return {x, y, w, h};
}

QJsonObject text(const QString& t, QJsonArray r, const char* align = "left")
{
    return {{"type", "text"}, {"text", t}, {"rect", r}, {"align", align}};
}

QJsonObject field(const char* dataset, const QString& name, QJsonArray r, const char* format,
                  const char* align = "left")
{
    return {{"type", "field"}, {"dataset", dataset}, {"field", name},
            {"rect", r},       {"format", format},   {"align", align}};
}

// Text is left-aligned and dates are centred. Every numeric format (quan, price, sum, number:2) is
// right-aligned.
const char* alignOf(const char* format)
{
    return QByteArray(format) == "text"   ? "left"
           : QByteArray(format) == "date" ? "center"
                                          : "right";
}

bool has(const PrintData::Table& t, const char* f)
{
    return t.FieldIndex(QLatin1String(f)) >= 0;
}

// The field as the set delivers it; a layout naming a field its type does
// not deliver stops the tool.
QString fieldName(const PrintData::Table& t, const char* f)
{
    const int i = t.FieldIndex(QLatin1String(f));
    if (i < 0) {
        std::fprintf(stderr, "%s has no field %s\n", qPrintable(t.alias), f);
        std::exit(1);
    }
    return t.fields[i];
}

QJsonObject band(const char* kind, double height, const QJsonArray& items)
{
    return {{"kind", kind}, {"height", height}, {"items", items}};
}

QJsonObject pageHeader(const QString& title)
{
    QJsonObject company = text("[公司名称]", rect(0, 0, kWidth, 8), "center");
    company["font"] = QJsonObject{{"size", 12}, {"bold", true}};
    QJsonObject caption = text(title, rect(0, 9, kWidth, 9), "center");
    caption["font"] = QJsonObject{{"size", 16}, {"bold", true}};
    QJsonObject rule{{"type", "line"}, {"rect", rect(0, 19, kWidth, 0)}, {"width", 0.8}};
    return band("pageHeader", 21, {company, caption, rule});
}

// Only the captions whose field the main set has are placed, three to a 60-wide cell row: a
// 20-wide label, then the field 60 - 20 - 2 = 38 wide.
QJsonObject billHeader(const QString& code, const PrintData::Table& main)
{
    struct Item
    {
        const char* caption;
        const char* field;
        const char* format = "text";
    };
    // On the two transfer types the warehouse and account captions read as the sending side; the
    // receiving side's fields follow them.
    const bool transfer = code == "CKDB" || code == "ZJDB";
    const Item items[] = {
        {"单据编号：", "Billnum"},
        {"日期：", "Billdate", "date"},
        {"客户：", "khname"},
        {"供应商：", "gysname"},
        {transfer ? "调出仓库：" : "仓库：", "ckname"},
        {"调入仓库：", "inckname"},
        {transfer ? "调出账户：" : "结算账户：", "bankname"},
        {"调入账户：", "inbankname"},
        {"经手人：", "ygname"},
        {"部门：", "bmname"},
    };
    const double cell = kWidth / 3, label = 20;
    QJsonArray out;
    int n = 0;
    for (const Item& it : items) {
        if (!has(main, it.field))
            continue;
        // Counting only placed items keeps the grid free of gaps. For example, the fifth placed
        // item (n = 4) lands at x = 60, y = 6.
        const double x = (n % 3) * cell, y = (n / 3) * kRow;
        out.append(text(it.caption, rect(x, y, label, kRow)));
        out.append(field(kMain, fieldName(main, it.field),
                         rect(x + label, y, cell - label - 2, kRow), it.format));
        ++n;
    }
    // This puts the summary on the row after the last, possibly partly filled, one. With n = 4 it
    // is (6 / 3) * 6 = 12, with n = 3 it is 6, and with none it is 0.
    const double y = ((n + 2) / 3) * kRow;
    out.append(text("摘要：", rect(0, y, label, kRow)));
    // Unlike the items above, 摘要 is not checked with has(), so a main set without zy stops the
    // tool.
    out.append(field(kMain, fieldName(main, "zy"), rect(label, y, kWidth - label, kRow), "text"));
    return {{"kind", "billHeader"}, {"height", y + kRow + 2}, {"repeat", true}, {"items", out}};
}

// Widths of the columns, the name column taking the rest.
std::vector<double> widths(const Lines& l)
{
    double fixed = 0;
    for (const Col& c : l.cols)
        fixed += c.width;
    std::vector<double> w;
    for (const Col& c : l.cols)
        w.push_back(c.width > 0 ? c.width : kWidth - fixed);
    return w;
}

// Uses the same widths and running x as lineBand and lineTotals, so captions, cells and sums line
// up in one grid.
QJsonObject columnHeader(const Lines& l)
{
    QJsonArray items;
    const std::vector<double> w = widths(l);
    double x = 0;
    for (size_t i = 0; i < l.cols.size(); ++i) {
        QJsonObject t = text(l.cols[i].caption, rect(x, 0, w[i], 7), "center");
        t["frame"] = true;
        t["font"] = QJsonObject{{"bold", true}};
        items.append(t);
        x += w[i];
    }
    return band("columnHeader", 7, items);
}

// Field columns read the dataset, and the first empty-field column after column 0 shows the group
// caption. Every other empty-field column, including column 0, prints the line number.
QJsonObject lineBand(const char* kind, const char* dataset, const Lines& l, const char* group,
                     const PrintData::Table& set)
{
    QJsonArray items;
    const std::vector<double> w = widths(l);
    double x = 0;
    bool groupDone = false;
    for (size_t i = 0; i < l.cols.size(); ++i) {
        const Col& c = l.cols[i];
        const QJsonArray r = rect(x, 0, w[i], kRow);
        QJsonObject item;
        // A column with an empty field string has no data column.
        if (*c.field) {
            item = field(dataset, fieldName(set, c.field), r, c.format, alignOf(c.format));
        } else if (group && !groupDone && i > 0) {
            item = text(group, r, "center");
            groupDone = true;
        } else {
            item = QJsonObject{
                {"type", "variable"}, {"name", "行号"}, {"rect", r}, {"align", "center"}};
        }
        item["frame"] = true;
        items.append(item);
        x += w[i];
    }
    return {{"kind", kind}, {"dataset", dataset}, {"height", kRow}, {"items", items}};
}

// Puts one framed sum under each summed column. A 合计 label covers everything left of the first
// sum, and a row below spells the amount in capital numerals.
QJsonObject lineTotals(const Lines& l, const PrintData::Table& set)
{
    QJsonArray items;
    const std::vector<double> w = widths(l);
    double x = 0, firstSum = -1;
    for (size_t i = 0; i < l.cols.size(); ++i) {
        const Col& c = l.cols[i];
        const bool summed =
            *c.field && std::find_if(l.sums.begin(), l.sums.end(), [&](const char* s) {
                            return QByteArray(s) == c.field;
                        }) != l.sums.end();
        if (summed) {
            // For tradeLines(true, true) the columns before Quantity are 8 + 20 + 28 + 18 + 10 +
            // 18 = 102 wide, so the label spans 0 to 102.
            if (firstSum < 0)
                firstSum = x;
            // The sum items name kLines, so these totals add up the first set's lines even on
            // types that also print a second set.
            QJsonObject s{{"type", "sum"},
                          {"dataset", kLines},
                          {"field", fieldName(set, c.field)},
                          {"rect", rect(x, 0, w[i], kRow)},
                          {"format", c.format},
                          {"align", "right"},
                          {"frame", true}};
            items.append(s);
        }
        x += w[i];
    }
    QJsonObject label = text("合计", rect(0, 0, firstSum, kRow), "center");
    label["frame"] = true;
    label["font"] = QJsonObject{{"bold", true}};
    // The label is added after the loop because its width is known only once the first summed
    // column has been found.
    items.prepend(label);
    items.append(text("金额大写：", rect(0, kRow + 1, 22, kRow)));
    items.append(QJsonObject{{"type", "sum"},
                             {"dataset", kLines},
                             {"field", fieldName(set, l.amount)},
                             {"rect", rect(22, kRow + 1, kWidth - 22, kRow)},
                             {"format", "capital"}});
    return band("totals", 2 * kRow + 3, items);
}

// For types without lines, the header's amount is shown as a figure and again in capital numerals.
// Both read the same field of the main set.
QJsonObject headerTotals(const QString& code, const PrintData::Table& main)
{
    const QString amount = fieldName(main, headerAmount(code));
    return band("totals", 2 * kRow + 3,
                {text("金额：", rect(0, 0, 22, kRow)),
                 field(kMain, amount, rect(22, 0, 40, kRow), "sum"),
                 text("金额大写：", rect(0, kRow + 1, 22, kRow)),
                 field(kMain, amount, rect(22, kRow + 1, kWidth - 22, kRow), "capital")});
}

QJsonObject pageFooter()
{
    // The three 60-wide cells fill the 180-wide line. The bracketed names stay in the text as
    // written.
    return band("pageFooter", 8,
                {text("制单人：[主项数据.czy]", rect(0, 1, 60, kRow)),
                 text("审核人：[主项数据.entmen]", rect(60, 1, 60, kRow)),
                 text("第 [页码]页/共[总页数]页", rect(120, 1, 60, kRow), "right")});
}

// Layout reads nothing, so the layout is built from field lists alone. Whether the lines set is
// bound decides between line bands and header totals.
QJsonObject document(const QString& code)
{
    const PrintData::BillData d = PrintData::Layout(code);
    const QString title = QString::fromUtf8(Engine::FindBillType(code)->name);
    QJsonArray bands{pageHeader(title), billHeader(code, d.main)};
    if (d.list.bound) {
        const Lines l = linesOf(code);
        bands.append(columnHeader(l));
        bands.append(lineBand("lines", kLines, l, l.group1, d.list));
        // The second lines band is considered only when the first set is bound.
        if (d.list2.bound)
            bands.append(lineBand("lines2", kLines2, l, l.group2, d.list2));
        bands.append(lineTotals(l, d.list));
    } else {
        bands.append(headerTotals(code, d.main));
    }
    bands.append(pageFooter());
    return {{"format", "velmora-report"},
            {"version", 1},
            {"title", title},
            {"page", QJsonObject{{"size", "A4"},
                                 {"orientation", "portrait"},
                                 {"margins", QJsonArray{15, 12, 15, 12}}}},
            {"font", QJsonObject{{"family", "Noto Sans CJK SC"}, {"size", 9}}},
            {"bands", bands}};
}

// QJsonDocument holds only an object or an array. A scalar such as 1 is written as [1], and the
// outer brackets are cut off, leaving 1.
QByteArray compact(const QJsonValue& v)
{
    if (v.isObject())
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    if (v.isArray())
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    // A scalar: wrapped in an array and unwrapped again.
    const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

// One item a line, so that a person reading or comparing the file sees the
// layout as it is printed, band by band.
QByteArray serialise(const QJsonObject& doc)
{
    QByteArray out = "{\n";
    for (const char* key : {"format", "version", "title", "page", "font"})
        out += "  \"" + QByteArray(key) + "\": " + compact(doc[key]) + ",\n";
    out += "  \"bands\": [\n";
    const QJsonArray bands = doc["bands"].toArray();
    for (qsizetype b = 0; b < bands.size(); ++b) {
        QJsonObject band = bands[b].toObject();
        const QJsonArray items = band.take("items").toArray();
        QByteArray head = compact(band);
        // Dropping the brace lets the items array be appended to the same object. For example
        // {"height":21,"kind":"pageHeader"} becomes {"height":21,"kind":"pageHeader","items":[.
        head.chop(1); // the closing brace
        out += "    " + head + ",\"items\":[\n";
        for (qsizetype i = 0; i < items.size(); ++i)
            out += "      " + compact(items[i]) + (i + 1 < items.size() ? ",\n" : "\n");
        out += QByteArray("    ]}") + (b + 1 < bands.size() ? ",\n" : "\n");
    }
    out += "  ]\n}\n";
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: velmora_make_templates FOLDER\n");
        return 1;
    }
    const QDir dir(args[1]);
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dir.path()));
        return 1;
    }
    for (const QString& code : PrintData::BillCodes()) {
        QFile f(dir.filePath(PrintData::TemplateBaseName(code) + QStringLiteral(".rmf")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
        const QByteArray text = serialise(document(code));
        // The hand-assembled text is parsed again before it is written, so invalid JSON stops the
        // run instead of landing in a template file.
        QJsonParseError e;
        QJsonDocument::fromJson(text, &e);
        if (e.error != QJsonParseError::NoError) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(code), qPrintable(e.errorString()));
            return 1;
        }
        f.write(text);
    }
    return 0;
}
