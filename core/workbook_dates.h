#pragma once
// Date detection from number formats and date serials, shared by the .xlsx
// and .xls readers.

#include <optional>
#include <string_view>

#include "cell_value.h"

namespace palvenor {

// Built-in format ids that are dates or times: 14-22, 45-47, and the zh-CN
// built-ins 27-36 and 50-58.
bool is_builtin_date_format(int format_id);

// A custom format code is a date/time format when its first section holds
// y, m, d, h or s, or AM/PM (A/P), outside quoted text, backslash escapes and
// bracketed parts other than the elapsed-time [h] [m] [s].
bool is_date_format_code(std::string_view code);

// Converts a date serial to a date-time rounded to the nearest microsecond,
// or to the nearest millisecond when it lies within the serial's own
// floating-point error of it.
// 1900 system: serials from 61 count from 1899-12-30; 1 to below 60 from
// 1899-12-31 (Excel's dates before its fictitious 1900-02-29); 60 to below 61
// (that fictitious day) reads as 1900-02-28; below 1 (a time of day alone)
// counts from 1899-12-30. 1904 system: days since 1904-01-01.
// Negative, non-finite or serials past 9999-12-31 give nothing.
std::optional<DateTime> serial_to_datetime(double serial, bool date1904);

}  // namespace palvenor
