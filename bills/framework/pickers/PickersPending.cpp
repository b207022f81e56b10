// Placeholders until the dialogs land: each behaves as a dialog the operator
// cancelled at once.
#include "BillPickers.h"

QString ShowBillFind(const QString&, const QString&, const QString&)
{
    return {};
}

double SelectGoodsPrice(const QString&, const QString&, const QString&, const QString&,
                        const QString&)
{
    return 0;
}

void ShowBarIn(const QString&, const QString&, const QString&, bool, bool, BillLineTarget&) {}

QString SelectBatchnum(const QString&, const QString&, const QString&, QString*, QString*)
{
    return {};
}

bool SelectOldbillLines(const QString&, const QString&, const QString&, BillLineTarget&,
                        const QString&, const QString&, const QString&)
{
    return false;
}
