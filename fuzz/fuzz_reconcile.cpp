// reconcile_datasets on two small tables read from fuzzed CSV. The input is
// split at the first form feed: sales orders before it, statements after.
#include <cstdint>
#include <string_view>

#include "fuzz_common.h"
#include "reconciler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace palvenor;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t split = bytes.find('\f');
    if (split == std::string_view::npos) return 0;
    try {
        const DataTable orders = read_data_file(ByteContent{bytes.substr(0, split)}, "orders.csv");
        const DataTable statements = read_data_file(ByteContent{bytes.substr(split + 1)}, "statements.csv");
        const ReconcileResult result = reconcile_datasets(orders, statements);
        fuzz::check_result(result, orders.row_count());
    } catch (const PalvenorError&) {
    }
    return 0;
}
