// The BIFF8 record layer of the .xls reader, fed the Workbook stream
// directly so that mutations reach the records rather than the container.
#include <cstdint>
#include <string_view>

#include "error.h"
#include "fuzz_common.h"
#include "xls_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace palvenor;
    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    try {
        const DataTable table = read_biff8_workbook(stream);
        fuzz::check_table_shape(table);
    } catch (const PalvenorError&) {
    }
    return 0;
}
