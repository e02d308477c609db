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
// system's entropy). Saves each table as an .xlsx workbook when a path is given.
DemoDatasets generate_demo_datasets(const std::optional<std::filesystem::path>& sales_path = std::nullopt,
                                    const std::optional<std::filesystem::path>& statements_path = std::nullopt);

// For tests and benchmarks: `orders` orders from a generator seeded with `seed`.
DemoDatasets generate_demo_datasets_seeded(size_t orders, uint64_t seed);

}  // namespace palvenor
