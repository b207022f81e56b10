#pragma once

#include "Schema.h"

#include <QSet>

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
// The member ledger and redemption views of the member reports.
void AddMemberViews(std::vector<View>& out);
// The all-bills union without the names it joins from masters (their
// columns in `namesLeftOut`).
QString AllBillsCore(Backend backend, QStringList* namesLeftOut);
// Rows of the union without names (`inner`, any filter, order and cut of
// AllBillsCore) with the names the view joins, in the view's columns.
QString AllBillsNamed(const QString& inner, Backend backend);
// Factory rows of master data (tree roots, word kinds and built-in words,
// the cash account) and of the configuration database (cities).
// Factory rows of an account set are inserted where missing, so that the
// same code fills a new set (`fresh`) and brings an older one up to date;
// rows the operator may change or delete are written only when `fresh`.
void InsertMasterFactoryRows(const QSqlDatabase& db, bool fresh);
// Every factory row of an account set, as InsertMasterFactoryRows.
void InsertFactoryRows(const QSqlDatabase& db, bool fresh);
// Builds the missing declared tables, columns and indexes; a unique index
// that existing rows violate is a refusal (`refused` set, message in
// `error`).
bool AddMissingObjects(const QSqlDatabase& db, Db which, bool* refused, QString* error);
// Lower-case names of the columns a table has now.
QSet<QString> ColumnsOf(const QSqlDatabase& db, const QString& table);
bool RunStatements(const QSqlDatabase& db, const QStringList& statements, QString* error);
void InsertConfigFactoryRows(const QSqlDatabase& db);
// "code name" lines of the City rows.
const char* CityRowsText();
} // namespace Schema
