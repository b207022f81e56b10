/*
 * Opens the bill query centre's report under one fixed key, either as its condition dialog or as a
 * list. For the list, it copies the caller's conditions, sets the two dates and, when the caller
 * chose no list item, picks the item whose text matches the type caption.
 */
#include "BillCenter.h"

#include "BaseMdiFindGo.h"
#include "BaseModfindCond.h"
#include "ReportEngine.h"
#include "ReportFamilies.h"

namespace {
const QString kKey = QStringLiteral("bill_alllist");
}

int ShowBillCenterCond(const QString& callerName)
{
    return ShowReportCond(kKey, callerName);
}

TBaseMdifindGofrm* OpenBillCenterList(const Reports::ConditionSet& conds, const QDate& sdate,
                                      const QDate& edate, const QString& typeCaption)
{
    RegisterAllReports();
    Reports::ConditionSet c = conds;
    c.sdate = sdate;
    c.edate = edate;
    int index = c.List(0);
    // A caller that names a type by its caption without choosing the list
    // item gets that type.
    if (c.lists.empty()) {
        if (const Reports::ReportDef* def = Reports::FindReport(kKey)) {
            const auto& items = def->lists.front().items;
            // If several items match, the last one is used. If none match, the index read from the
            // copy stays as it was.
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i].text == typeCaption)
                    index = int(i);
        }
    }
    c.SetList(0, index, typeCaption);
    return OpenReportList(kKey, c);
}
