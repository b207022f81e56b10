#pragma once

#include "PrintData.h"

#include <QString>
#include <QVariant>
#include <optional>

// How a template shows a value: the `format` key of a field, sum or
// variable (docs/print-templates.md).
namespace Report {

// The value as the format shows it. Numbers round half away from zero, so
// that a printed figure is the same on both back ends.
QString FormatValue(const QVariant& value, const QString& format,
                    const PrintData::Decimals& decimals);
// The decimals the format gives a number; nullopt for a format that does not
// show a number (text, dates, capital numerals).
std::optional<int> FormatDecimals(const QString& format, const PrintData::Decimals& decimals);
// An amount in Chinese capital numerals, as written on cheques and
// receipts: 1234.56 is "壹仟贰佰叁拾肆元伍角陆分", 0 is "零元整", a negative
// amount starts with "负".
QString CapitalAmount(double amount);

} // namespace Report
