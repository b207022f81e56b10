// Placeholder until the print data of each bill type land: every bill
// prints as an unsaved one (a header set without rows, no lines).
#include "PrintData.h"

#include <cmath>

namespace PrintData {

BillData Read(const QSqlDatabase&, const QString& code, const QString& billnum, const Decimals&)
{
    BillData d;
    d.code = code;
    d.billnum = billnum;
    return d;
}

double RoundHalfAway(double value, int decimals)
{
    const double f = std::pow(10.0, decimals);
    return std::round(value * f) / f;
}

} // namespace PrintData
