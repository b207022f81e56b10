#pragma once

#include "Schema.h"

// Each subsystem's tables, gathered by Schema.cpp.
namespace Schema {
void AddCoreAccountSetTables(std::vector<Table>& out);
void AddCoreConfigTables(std::vector<Table>& out);
void AddCatalogTables(std::vector<Table>& out);
} // namespace Schema
