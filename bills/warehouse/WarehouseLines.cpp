/*
 * Reads and writes line cells of a DataSet by field name. The cell handlers recompute a line's
 * dependent fields after the operator leaves a cell, and each matches its field name
 * case-insensitively. The two walks run before a save: a fault goes to Refuse, the operator is
 * asked whether to delete an unwanted line, and a No throws SilentAbort. A null or non-numeric
 * cell reads as 0, and text is trimmed before any emptiness test.
 */
#include "WarehouseLines.h"

#include "DataSet.h"
#include "Dialogs.h"
#include "Engine.h"
#include "SysPub.h"

namespace WarehouseLines {

namespace {

double num(const DataSet& l, int row, const char* f)
{
    return l.Value(row, QLatin1String(f)).toDouble();
}

void set(DataSet& l, int row, const char* f, double v)
{
    l.SetValue(row, QLatin1String(f), v);
}

QString text(const DataSet& l, int row, const char* f)
{
    return l.Value(row, QLatin1String(f)).toString().trimmed();
}

// A zero or empty Fzsf counts as 1, so the divisions that use it never divide by zero. For
// example, Fzsf 0 and InPrice 12 give InBasicPrice 12.
double fzsfOf(const DataSet& l, int row)
{
    const double f = num(l, row, "Fzsf");
    return f != 0 ? f : 1;
}

QString quoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The refusals both walks share: goods present, a batch for batch goods.
void checkGoodsAndBatch(const DataSet& l, int row, int n, const QString& noGoodsEnd)
{
    // An empty code or an empty name refuses the line. n is the 1-based line number shown to the
    // operator, and noGoodsEnd is appended to the message.
    if (text(l, row, "Goodsnum").isEmpty() || text(l, row, "Goodsname").isEmpty())
        Refuse(QStringLiteral("无法保存单据！\r\r第%1行商品明细无编码或名称！").arg(n) +
               noGoodsEnd);
    // Hstypenum 1 is the batch-costed case named in the message, and such a line needs a Batchnum.
    if (int(num(l, row, "Hstypenum")) == 1 && text(l, row, "Batchnum").isEmpty())
        Refuse(QStringLiteral("第%1行商品").arg(n) + quoted(text(l, row, "Goodsname")) +
               QStringLiteral("计价方式为\"分批计价法\"，必须录入批号！！"));
}

bool askDelete(const QString& question)
{
    // Only the answer 1 counts as Yes.
    return MsgBox(MsgButtons::YesNo, MsgIcon::Question, question, QStringLiteral("提示")) == 1;
}

} // namespace

void TransferInSide(DataSet& l, int row, const QString& field)
{
    const QString f = field.toLower();
    if (f != QLatin1String("inprice") && f != QLatin1String("quantity"))
        return;
    // A null InPrice leaves the in-side untouched rather than computing it from 0. For example,
    // InPrice 24, Fzsf 12 and BasicQuan 36 give InBasicPrice 2 and InUnitsum 72.
    if (l.Value(row, QStringLiteral("InPrice")).isNull())
        return;
    const double inBasic = num(l, row, "InPrice") / fzsfOf(l, row);
    set(l, row, "InBasicPrice", inBasic);
    set(l, row, "InUnitsum", inBasic * num(l, row, "BasicQuan"));
}

void NewPriceSide(DataSet& l, int row, const QString& field)
{
    if (field.toLower() != QLatin1String("newprice"))
        return;
    const double np = num(l, row, "NewPrice");
    // The new amount uses Quantity, not BasicQuan. For example, NewPrice 5, Quantity 10 and
    // Unitsum 40 give NewUnitsum 50 and MoreSum 10.
    const double sum = np * num(l, row, "Quantity");
    set(l, row, "NewBasicPrice", np / fzsfOf(l, row));
    set(l, row, "NewUnitsum", sum);
    set(l, row, "MoreSum", sum - num(l, row, "Unitsum"));
}

void CountSide(DataSet& l, int row, const QString& field)
{
    const QString f = field.toLower();
    // Fzsf is read raw here. It multiplies in the PdQuan branch, so 0 gives zero basic quantities,
    // and the divisions below guard against 0 themselves.
    const double fzsf = num(l, row, "Fzsf");
    const double d = num(l, row, "PdQuan") - num(l, row, "Quantity");
    // On a loss the counted prices take the book prices, and MoreUnitsum is the negative
    // difference times the book price. Otherwise all three are reset to 0 until a price is typed.
    // For example, Quantity 10, PdQuan 7 and Price 3 give MoreUnitsum −9.
    auto valueLoss = [&](bool loss, double diff, const char* price) {
        set(l, row, "PdPrice", loss ? num(l, row, "Price") : 0.0);
        set(l, row, "PdBasicPrice", loss ? num(l, row, "BasicPrice") : 0.0);
        set(l, row, "MoreUnitsum", loss ? diff * num(l, row, price) : 0.0);
    };
    if (f == QLatin1String("pdquan")) {
        set(l, row, "MoreQuan", d);
        set(l, row, "PdBasicQuan", num(l, row, "PdQuan") * fzsf);
        set(l, row, "MoreBasicQuan", d * fzsf);
        valueLoss(d < 0, d, "Price");
    } else if (f == QLatin1String("pdbasicquan")) {
        // This branch works from basic quantities and derives unit quantities rounded to 5
        // decimals. For example, PdBasicQuan 30, BasicQuan 36 and Fzsf 12 give MoreQuan −0.5 and
        // PdQuan 2.5.
        const double f1 = fzsf != 0 ? fzsf : 1;
        const double db = num(l, row, "PdBasicQuan") - num(l, row, "BasicQuan");
        set(l, row, "MoreQuan", RoundDian(db / f1, 5));
        set(l, row, "PdQuan", RoundDian(num(l, row, "PdBasicQuan") / f1, 5));
        set(l, row, "MoreBasicQuan", db);
        valueLoss(db < 0, db, "BasicPrice");
    } else if (f == QLatin1String("pdprice")) {
        // On a loss line a typed counted price changes nothing, so the book valuation stays. A
        // zero difference still sets MoreUnitsum to 0.
        if (d < 0)
            return;
        set(l, row, "MoreUnitsum", d * num(l, row, "PdPrice"));
        if (fzsf != 0)
            set(l, row, "PdBasicPrice", num(l, row, "PdPrice") / fzsf);
    } else if (f == QLatin1String("pdbasicprice")) {
        if (d < 0)
            return;
        const double db = num(l, row, "PdBasicQuan") - num(l, row, "BasicQuan");
        set(l, row, "MoreUnitsum", db * num(l, row, "PdBasicPrice"));
        if (fzsf != 0)
            set(l, row, "PdPrice", num(l, row, "PdBasicPrice") * fzsf);
    }
}

bool CountPriceKeyAllowed(const DataSet& l, int row, const QString& field)
{
    const QString f = field.toLower();
    if (f != QLatin1String("pdprice") && f != QLatin1String("pdbasicprice"))
        return true;
    const double more = num(l, row, "MoreQuan");
    // Fields other than the two counted prices always pass. A price is accepted only on a surplus
    // line; a zero difference is refused without a message.
    if (more > 0)
        return true;
    if (more < 0)
        ShowInfo(QStringLiteral("盘亏时商品盘点单价取库存价格，不能修改！"));
    return false;
}

void MainLineSide(DataSet& l, int row, const QString& field, bool assembly)
{
    const QString f = field.toLower();
    if (f != QLatin1String("quantity") && f != QLatin1String("price") &&
        f != QLatin1String("rebate") && f != QLatin1String("tax"))
        return;
    // An assembly's main line and a line without goods are skipped. The Rebate and Tax fields
    // trigger the recalculation but are not read.
    if (assembly || text(l, row, "Goodsnum").isEmpty())
        return;
    Engine::LineNums n;
    Engine::CalcLineByQuan(n, false, num(l, row, "Quantity"), num(l, row, "Price"), 100, 0,
                           fzsfOf(l, row), false);
    set(l, row, "Unitsum", n.Unitsum);
    set(l, row, "UnitPrice", n.UnitPrice);
    set(l, row, "BasicQuan", n.BasicQuan);
    set(l, row, "BasicPrice", n.BasicPrice);
}

void ValueAssembly(DataSet& l, int row, double total)
{
    const double q = num(l, row, "Quantity");
    // A zero quantity leaves the line as it was, avoiding the division. For example, total 90, Q 3
    // and Fzsf 2 give Price 30, BasicQuan 6 and BasicPrice 15.
    if (q == 0)
        return;
    const double f = fzsfOf(l, row);
    set(l, row, "Unitsum", total);
    set(l, row, "Price", total / q);
    set(l, row, "UnitPrice", total / q);
    set(l, row, "BasicQuan", f * q);
    set(l, row, "BasicPrice", total / q / f);
}

void PriceAdjustmentWalk(DataSet& l, const QSqlDatabase& db, const QString& cknum)
{
    int n = 0;
    // row advances only past a kept line, because RemoveRow shifts the next line into the same
    // index. n keeps counting, so messages number the lines as the operator saw them.
    for (int row = 0; row < l.RecordCount();) {
        ++n;
        checkGoodsAndBatch(l, row, n, QStringLiteral("！"));
        const Engine::PriceAdjustmentFault fault = Engine::PriceAdjustmentLineFault(
            db, text(l, row, "Goodsnum"), cknum, text(l, row, "Batchnum"), num(l, row, "MoreSum"));
        if (fault == Engine::PriceAdjustmentFault::None) {
            ++row;
            continue;
        }
        const QString head =
            QStringLiteral("第%1行商品：").arg(n) + quoted(text(l, row, "Goodsname"));
        // A No throws out of the walk, and lines already removed stay removed from the DataSet.
        if (!askDelete(head +
                       (fault == Engine::PriceAdjustmentFault::NoChange
                            ? QStringLiteral(" ,价格无变化!是否删除该明细！？")
                            : QStringLiteral(" ,库存数量为零不能执行调价，是否删除该明细！？"))))
            throw SilentAbort();
        l.RemoveRow(row);
    }
    // Emptiness is tested only after every line was checked or removed.
    if (l.RecordCount() == 0)
        Refuse(QStringLiteral("商品明细为空，无法保存单据！"));
}

void StockTakingWalk(DataSet& l)
{
    int n = 0;
    for (int row = 0; row < l.RecordCount();) {
        ++n;
        checkGoodsAndBatch(l, row, n, QString());
        const double more = num(l, row, "MoreQuan");
        const QString name = text(l, row, "Goodsname");
        // A surplus line must have a counted price. Because this check comes before the deletion
        // question, it refuses even when other lines would be deleted.
        if (more > 0 && num(l, row, "PdPrice") == 0)
            Refuse(QStringLiteral("第%1行商品\"").arg(n) + name +
                   QStringLiteral("当前为：“盘盈入库”，必须录入盘点单价！！"));
        // Any nonzero difference keeps the line, losses included.
        if (more != 0) {
            ++row;
            continue;
        }
        if (!askDelete(QStringLiteral("第%1行商品：").arg(n) + quoted(name) +
                       QStringLiteral(" ,数量无变化!系统将自动删除该明细！ 是否继续？")))
            throw SilentAbort();
        l.RemoveRow(row);
    }
    if (l.RecordCount() == 0)
        Refuse(QStringLiteral("商品明细为空，无法保存单据！"));
}

} // namespace WarehouseLines
