#pragma once
// The built-in demo data set: a sales-order table and a statement table with
// known anomalies.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "data_table.h"

namespace palvenor {

struct DemoDatasets {
    DataTable sales;
    DataTable statements;
};

// 260 orders from the process-wide generator (seeded from the operating
// system's entropy). Saves each table as an .xlsx workbook when its path is
// given and not empty, the sales table first; a saving failure throws
// PalvenorError with the writer's message.
DemoDatasets generate_demo_datasets(const std::optional<std::filesystem::path>& sales_path = std::nullopt,
                                    const std::optional<std::filesystem::path>& statements_path = std::nullopt);

// For tests, the CLI and benchmarks: `orders` orders with the same
// distributions (the counters simply keep counting), drawn from a
// std::mt19937_64 seeded with `seed`; the same seed gives the same tables on
// every platform. Saves nothing.
DemoDatasets generate_demo_datasets_seeded(size_t orders, uint64_t seed);

}  // namespace palvenor
