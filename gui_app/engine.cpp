/*
 * Fills each Engine slot with a lambda that calls the matching core library function, so the
 * window reaches the library only through these std::function members and a test can replace any
 * one of them.
 */
#include "engine.h"

#include "palvenor.h"

namespace palvenor::gui {

Engine core_engine() {
    Engine engine;
    engine.read_table = [](const std::filesystem::path& path) { return read_data_file(path); };
    engine.reconcile = [](const DataTable& orders, const DataTable& statements) {
        return reconcile_datasets(orders, statements);
    };
    engine.generate_demo = [] { return generate_demo_datasets(); };
    engine.export_workbook = [](const ReconcileResult& result, const std::string& path) {
        export_audit_excel(result, path);
    };
    return engine;
}

}  // namespace palvenor::gui
