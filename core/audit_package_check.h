#pragma once
// Reading back the sheets of a freshly written workbook. libxlsxwriter does
// not check the writes to its own temporary files, so when the temporary
// directory runs out of space it can finish "successfully" with rows missing.
// The check inflates each sheet and confirms that it is complete.

#include <cstdint>
#include <string>
#include <vector>

namespace palvenor::audit {

// True when sheet i+1 of the package at `xlsx_path` is intact (its member's
// checksum holds, it ends with </worksheet>) and its last row is
// last_rows[i] (1-based).
bool sheets_complete(const std::string& xlsx_path, const std::vector<uint32_t>& last_rows);

}  // namespace palvenor::audit
