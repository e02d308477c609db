// Workbook path of read_data_file (.xlsx and .xls, recognised by content).
#include <cstdint>
#include <string_view>

#include "fuzz_common.h"
#include "reconciler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace palvenor;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const DataTable table = read_data_file(ByteContent{bytes});
        fuzz::check_table_shape(table);
    } catch (const PalvenorError&) {
    }
    return 0;
}
