#pragma once

#include "Dm.h"

#include <QString>

// Small steps the master-data tests share, on the open account set.
namespace MasterFixture {
// The first column of the first row of a query, as a number.
int Count(const QString& sql, const Binds& binds = {});
// Starts the account set (or takes the start back) and reloads the options.
void SetStarted(bool on);
// Logs in as the operator "czy1", who may do everything on `modKey` except
// add.
void OperatorWithoutAdd(const QString& modKey);
} // namespace MasterFixture
