#include "demo_generator.h"

#include "error.h"

namespace palvenor {

DemoDatasets generate_demo_datasets(const std::optional<std::filesystem::path>&,
                                    const std::optional<std::filesystem::path>&) {
    throw PalvenorError("演示数据功能尚未实现");
}

DemoDatasets generate_demo_datasets_seeded(size_t, uint64_t) { throw PalvenorError("演示数据功能尚未实现"); }

}  // namespace palvenor
