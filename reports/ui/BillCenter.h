#pragma once

#include "ReportConditions.h"

#include <QDate>
#include <QString>

class TBaseMdifindGofrm;

// The bill query centre: any bill of the 26 types found by date, type,
// partner, salesperson and state, and opened.

// The condition dialog; 1 when the operator ran the query.
int ShowBillCenterCond(const QString& callerName);
// Lists the bills matching the conditions between the two dates, "order by
// billdate, indate", under the type caption ("所有类型" for all types). The
// month-end close calls it with the approval state "未审核" and its month.
TBaseMdifindGofrm* OpenBillCenterList(const Reports::ConditionSet& conds, const QDate& sdate,
                                      const QDate& edate, const QString& typeCaption);
