#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "data_table.h"

namespace palvenor {

// Told, while the table is being built, that the content's first `bytes`
// bytes will not be read again (the caller may drop them from memory).
using ConsumedBytesCallback = std::function<void(size_t bytes)>;

// Reads CSV content: decoded as UTF-8 (a leading BOM removed) and, when that
// fails with a decoding error, as GB18030. Throws PalvenorError otherwise.
//
// Reading rules beyond RFC 4180:
// - entirely empty lines are skipped; a line of blanks only is a row;
// - a line with fewer fields than the header gets empty cells, one with more
//   fields is an error naming the line; a quote left open at the end of the
//   file is an error too (it would swallow the rest of the file silently);
// - only the empty field is a missing value; "true"/"false" in any letter
//   case are the boolean words; blanks around a numeral make it text;
// - an integer numeral outside the 64-bit range is not taken as a number, so
//   its column stays text and keeps every digit;
// - a header line of more than 16384 fields (the widest spreadsheet) is an error.
//
// Reads in two passes over the text (types and sizes, then values straight
// into the column buffers); `on_consumed` hears during the second pass how
// far the content has been read for good.
DataTable read_csv_content(std::string_view bytes, const ConsumedBytesCallback& on_consumed = {});

}  // namespace palvenor
