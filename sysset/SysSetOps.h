#pragma once

// The work of the account-set windows, without widgets: the options rows,
// the opening balances, the start of the account set, the reminders and
// the table designer. The windows gather input, call these and show the
// outcome; the tests call them directly.

#include "AcctState.h"
#include "Dm.h"
#include "MasterOps.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

// ---- Options ----

// Values to write into the two option rows.
struct OptionEdits
{
    std::vector<std::pair<Opt, QVariant>> acct; // Sys_Setup
    std::vector<std::pair<WsOpt, QVariant>> ws; // Sys_SetupCF
};

// What "恢复默认" writes: the switches of the account set (written only for
// an administrator) and the workstation's defaults. Company data, the
// member settings, the hidden workstation switches and the input method
// keep their values.
const OptionEdits& SysOptionDefaults();

// Writes the edits into the open option rows of DmFrm. An operator
// (`isOperator`) writes only the workstation half. Both rows and the log row
// (when `logKind` is not empty) change together or not at all; after a
// failure the rows are read again, so the client's copy stays what the
// database holds. The decimals of PubState follow the saved row.
bool SaveSysOptions(const OptionEdits& edits, bool isOperator, const QString& logKind,
                    QString* error = nullptr);
// "恢复默认": the defaults through the same path, without a log row.
bool RestoreSysOptionDefaults(bool isOperator, QString* error = nullptr);

// A default settlement account or warehouse typed by hand: the first row
// whose code or name equals the text; empty code and name when none does.
enum class DefaultPick { Bank, Warehouse };
struct CodeName
{
    QString code, name;
};
CodeName ResolveDefaultPick(DefaultPick kind, const QString& typed);
// The name of a chosen code (empty when it is gone).
QString DefaultPickName(DefaultPick kind, const QString& code);

// ---- Opening balances ----

enum class OpeningKind { Bank, Gys, Kh };

// The rows of an opening list: every account; suppliers of a category (all
// for "00") with the quick find; customers of a category leave out the
// deactivated ones, while their quick find lists them all.
SqlWithBinds OpeningListSql(OpeningKind kind, const QString& sortnum, const QString& find);

struct OpeningOutcome
{
    bool saved = false;
    QString message; // the refusal when not saved
    double net = 0;  // the net balance written (suppliers and customers)
};

// Writes the opening balance of one account (`first`: 期初余额) or the
// payable and prepaid of a supplier, the receivable and received in advance
// of a customer, with the net balance first − second. Refused once the
// account set is started and when the row is gone.
OpeningOutcome SaveOpeningBalance(OpeningKind kind, const QString& code, double first,
                                  double second = 0);
// Net balance as the edit dialogs show it: an empty or unreadable text
// counts as 0.
double OpeningNet(const QString& first, const QString& second);
// The gone message of the edit dialog of a kind.
QString OpeningGoneMessage(OpeningKind kind);

// ---- Starting the account set ----

// The start (StartAccountSetOn) on DmFrm's account-set connection; the
// client's options row is read again afterwards.
StartOutcome StartAccountSet(const QDate& month, const std::function<void(int)>& step = {});

// ---- Reminders ----

enum class RemindTab { StockUp, StockDown, InOrders, OutOrders, OutBills, InBills };
// The grid layout key of a tab ("ckup", ...) and its caption.
QString RemindKey(RemindTab tab);
QString RemindCaption(RemindTab tab);
// The rows of a tab, overdue before `today`.
SqlWithBinds RemindSql(RemindTab tab, const QDate& today);
bool RemindIsOrderTab(RemindTab tab);

// "订单终止执行": checks the operator's right to edit the order kind, reads
// the order again and stops it while it is still approved and running, with
// its "终止订单" log row, in one transaction.
ActionOutcome StopOrder(RemindTab tab, const QString& billnum);

// ---- Table designer ----

// A name typed into the designer that may become a table or a column:
// letters, digits and underscores, not starting with a digit, at most 63
// characters.
bool IsDesignIdentifier(const QString& name);
// The column types the designer offers, and their SQL on a back end (empty
// for an unknown type).
const QStringList& DesignColumnTypes();
QString DesignColumnSql(const QSqlDatabase& db, const QString& column, const QString& coltype);

// Statements of the designer are for administrators with the designer's
// right; this ends the action for anyone else.
void CheckDesignerRight();

// "新增表": a catalogue row for a table still to be created.
ActionOutcome AddDesignTable(const QString& tabname, const QString& tabs, const QString& rem);
// A column row of a designed table.
ActionOutcome AddDesignColumn(const QString& tabname, const QString& colkey, const QString& colname,
                              const QString& coltype);
// "生成表": creates the table from its column rows, or adds the columns not
// yet created, and marks them created, in one transaction.
ActionOutcome BuildDesignTable(const QString& tabname);
// "删除字段": drops a created column and deletes its row, in one transaction.
ActionOutcome DropDesignColumn(qint64 autoid);
// The source of a view or routine as the back end's catalogue holds it;
// empty when it holds none.
QString ObjectDefinition(const QString& name);

// ---- Grid layouts (Sys_DevpTabCol of the configuration database) ----

// Fields that "字段批量修改" may set; a field not in the list is refused.
const QStringList& LayoutBatchFields();
// Sets one field of the rows to a value, in one transaction.
ActionOutcome SetLayoutField(const QList<qint64>& autoids, const QString& field,
                             const QString& value);
// "序号重排": Colnum 1, 2, 3 ... in the order given.
ActionOutcome RenumberLayoutRows(const QList<qint64>& autoidsInOrder);
// "复制": copies the rows of a layout kind and key under a new value of
// Modtype, Billtype or Tabtype (`field`).
ActionOutcome CopyLayoutRows(const QString& modtype, const QString& billtype, const QString& field,
                             const QString& newValue);
// "复制当前条": a new row after the given one; returns its Autoid.
qint64 CopyLayoutRow(qint64 autoid);
// "保存表格列配置默认" / "当前列配置默认": the rows' current position,
// caption, width and visibility become their defaults (rows that take
// part in the column dialog only).
ActionOutcome SaveLayoutDefaults(const QList<qint64>& autoids);
// "动态列表生成": a layout "Oth" for a designed table from its column rows.
ActionOutcome MakeTableLayout(const QString& tabname);
ActionOutcome DeleteLayoutRow(qint64 autoid);
// The editable fields of a layout row written back from the designer grid.
void SaveLayoutRow(qint64 autoid, const QVariantMap& values);
