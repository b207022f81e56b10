#pragma once

#include <QString>

class DataSet;
class QSqlDatabase;

// The warehouse bills' own line arithmetic and save walks, without any
// widget: what a transfer's in-side, a price adjustment's new price, a
// stock-taking's count and an assembly's main line do when the operator
// leaves a cell, and the walks over the lines that a price adjustment and
// a stock-taking make before they are saved. The bill windows call them;
// tests call them directly. Questions and refusals go through the operator
// interface (MsgBox, Refuse).
namespace WarehouseLines {

// A transfer line's in-side after its in-price or quantity was left:
// InBasicPrice = InPrice / Fzsf and InUnitsum = InBasicPrice × BasicQuan,
// unrounded.
void TransferInSide(DataSet& lines, int row, const QString& field);

// A price adjustment line after its new price was left: NewBasicPrice =
// NewPrice / Fzsf, NewUnitsum = NewPrice × Quantity, MoreSum = NewUnitsum
// − Unitsum, unrounded.
void NewPriceSide(DataSet& lines, int row, const QString& field);

// A stock-taking line after a count cell was typed into (PdQuan,
// PdBasicQuan, PdPrice, PdBasicPrice): the difference, and the counted
// price (a loss is valued at the book price, a surplus at the counted).
void CountSide(DataSet& lines, int row, const QString& field);

// Whether a key may go into a stock-taking line's counted price: only on a
// surplus line. On a loss line the operator is told why not.
bool CountPriceKeyAllowed(const DataSet& lines, int row, const QString& field);

// An assembly's main line after one of its cells was left: a disassembly
// is worth its stock (the line arithmetic by quantity and price); an
// assembly keeps price 0 until the save values it.
void MainLineSide(DataSet& main, int row, const QString& field, bool assembly);

// An assembly's main line valued at its components' total T: Unitsum = T,
// Price = UnitPrice = T / Q, BasicQuan = Fzsf × Q, BasicPrice = T / Q /
// Fzsf, unrounded. Nothing for a main line without quantity.
void ValueAssembly(DataSet& main, int row, double componentsTotal);

// The price adjustment's walk over its lines before the save: a line
// without goods or a batch-costed line without batch refuses the save; a
// line without a price change, or whose goods (and batch) have no stock in
// the warehouse `cknum` as the stock now stands, is offered for deletion
// (No abandons the save). No line left: "商品明细为空，无法保存单据！".
void PriceAdjustmentWalk(DataSet& lines, const QSqlDatabase& db, const QString& cknum);

// The stock-taking's walk: refusals of a line without goods, a
// batch-costed line without batch and a surplus without counted price; a
// line without difference is offered for deletion (No abandons).
void StockTakingWalk(DataSet& lines);

} // namespace WarehouseLines
