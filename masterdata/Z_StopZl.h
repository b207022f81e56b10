#pragma once

// The dialog "禁用资料管理": the deactivated records of one family, several
// of which the operator selects and re-enables.

#include "BaseModzlAdd.h"

class DbGrid;
struct StopZlKind;

// Lists the deactivated records of a kind ("GS", "GYS", "KH", "YG", "HY");
// true when any was re-enabled, so that the caller lists its rows again:
//     if (ShowStopZl(windowTitle(), QStringLiteral("KH"))) ListRows();
bool ShowStopZl(const QString& callerName, const QString& kind);

// The dialog's grid layouts, one per family ("oth" / "Stopzl"); the program
// registers them at start with every other design.
void RegisterStopZlGridDesigns();

class TZ_StopZlfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    TZ_StopZlfrm(const StopZlKind& kind, QWidget* parent = nullptr);
    DbGrid* grid;       // "DBGridEh1"
    QPushButton* Btall; // "全选" / "全清"
    bool Reactivated = false;

    void BtallClick();

protected:
    // "反禁用"
    void onSave() override;

private:
    const StopZlKind& m_kind;
    bool m_allSelected = false;
};
