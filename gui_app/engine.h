#pragma once
// The library calls the window makes. The product uses the core library;
// tests substitute their own functions to control timing and failures.

#include <filesystem>
#include <functional>
#include <string>

#include "data_table.h"
#include "demo_generator.h"
#include "reconcile_result.h"

namespace palvenor::gui {

struct Engine {
    std::function<DataTable(const std::filesystem::path&)> read_table;
    std::function<ReconcileResult(const DataTable&, const DataTable&)> reconcile;
    std::function<DemoDatasets()> generate_demo;
    std::function<void(const ReconcileResult&, const std::string&)> export_workbook;
};

// read_data_file, reconcile_datasets, generate_demo_datasets (nothing saved)
// and export_audit_excel.
Engine core_engine();

}  // namespace palvenor::gui
