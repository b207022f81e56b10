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
} // namespace Schema
