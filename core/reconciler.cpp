#include "reconciler.h"

namespace palvenor {

ReconcileResult reconcile_datasets(const DataTable&, const DataTable&) {
    throw PalvenorError("核算功能尚未实现");
}

ReconcileResult reconcile_files(const std::filesystem::path& orders_file_path,
                                const std::filesystem::path& statements_file_path) {
    const DataTable orders = read_data_file(orders_file_path);
    const DataTable statements = read_data_file(statements_file_path);
    return reconcile_datasets(orders, statements);
}

}  // namespace palvenor
