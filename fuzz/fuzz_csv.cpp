// CSV path of read_data_file: UTF-8 and GB18030 decoding, quoting, typing.
#include <cstdint>
#include <string_view>

#include "fuzz_common.h"
#include "reconciler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace palvenor;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A PalvenorError is a rejected input and passes; a failed check or any other exception ends
    // the run as a crash.
    try {
        const DataTable first = read_data_file(ByteContent{bytes}, "fuzz.csv");
        fuzz::check_table_shape(first);
        // Parsing the same bytes a second time must give an equal table, so the result depends on
        // the input alone.
        const DataTable second = read_data_file(ByteContent{bytes}, "fuzz.csv");
        fuzz::check(fuzz::same_table(first, second), "reading the same bytes twice gave different tables");
    } catch (const PalvenorError&) {
    }
    return 0;
}
