#pragma once

#include "Schema.h"

// Each subsystem's tables, gathered by Schema.cpp.
namespace Schema {
void AddCoreAccountSetTables(std::vector<Table>& out);
void AddMasterTables(std::vector<Table>& out);
void AddBillTables(std::vector<Table>& out);
void AddLedgerTables(std::vector<Table>& out);
void AddCoreConfigTables(std::vector<Table>& out);
void AddCatalogTables(std::vector<Table>& out);
// The header and line views of the bill kinds that the reports read.
void AddReportViews(std::vector<View>& out);
// Factory rows of master data (tree roots, word kinds and built-in words,
// the cash account) and of the configuration database (cities).
void InsertMasterFactoryRows(const QSqlDatabase& db);
void InsertConfigFactoryRows(const QSqlDatabase& db);
// "code name" lines of the City rows.
const char* CityRowsText();
} // namespace Schema
