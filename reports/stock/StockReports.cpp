// The stock family: stock on hand, the goods ledger and the in/out
// summaries, and the queries of the other warehouse bills.
#include "ReportEngine.h"

using namespace Reports;

void RegisterStockReports() {}
