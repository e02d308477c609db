#include "excel_exporter.h"

#include <functional>
#include <vector>

#include "atomic_save.h"
#include "audit_messages.h"
#include "audit_package_parts.h"
#include "audit_workbook.h"
#include "error.h"
#include "zip_stream_writer.h"

namespace palvenor {

namespace audit {

namespace {

// A generous estimate of each sheet's XML: each cell costs its text plus its
// markup. From 3 GiB on the sheet's member gets ZIP64 sizes (a plain member
// is limited to 4 GiB); below it ZIP64 stays off for the widest compatibility
// with older spreadsheet programs.
constexpr uint64_t MARKUP_PER_CELL = 96;
constexpr uint64_t ZIP64_FROM = 3ull << 30;

bool order_sheet_is_large(const std::vector<ReconciledOrder>& orders) {
    uint64_t bytes = 0;
    for (const ReconciledOrder& o : orders) {
        bytes += 11 * MARKUP_PER_CELL + 5 * 24 + o.order_id.size() + o.order_date.size() + o.channel.size() +
                 o.product.size() + o.account.size() + o.rec_status.size() + o.rec_desc.size();
    }
    return bytes >= ZIP64_FROM;
}

bool orphan_sheet_is_large(const std::vector<OrphanStatement>& statements) {
    uint64_t bytes = 0;
    for (const OrphanStatement& st : statements) {
        bytes += 7 * MARKUP_PER_CELL + 24 + st.stmt_id.size() + st.order_id.size() + st.date.size() +
                 st.account.size() + st.type.size() + st.remark.size();
    }
    return bytes >= ZIP64_FROM;
}

struct PlannedSheet {
    SheetWriter writer;
    std::function<void(SheetWriter&)> fill;
    bool large = false;
};

std::string utc_timestamp(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Writes the whole package into the new file `temp`. Throws PalvenorError.
void write_package(const std::string& temp, const std::string& shown_path, std::vector<PlannedSheet>& sheets,
                   const AuditPalette& palette, std::time_t now) {
    ZipStreamWriter zip(temp);
    if (zip.failed()) throw PalvenorError(audit_messages::cannot_save(shown_path, zip.error_number()));
    auto check = [&] {
        if (zip.failed()) throw PalvenorError(audit_messages::write_failed(shown_path, zip.error_number()));
    };
    std::vector<std::string> names;
    for (const PlannedSheet& sheet : sheets) names.push_back(sheet.writer.name());
    // The small parts first, as spreadsheet programs write them; the palette
    // is complete after the measuring pass.
    zip.add_member("[Content_Types].xml", content_types_xml(sheets.size()));
    zip.add_member("_rels/.rels", root_relationships_xml());
    zip.add_member("docProps/app.xml", app_properties_xml());
    zip.add_member("docProps/core.xml", core_properties_xml(utc_timestamp(now)));
    zip.add_member("xl/workbook.xml", workbook_xml(names));
    zip.add_member("xl/_rels/workbook.xml.rels", workbook_relationships_xml(sheets.size()));
    zip.add_member("xl/styles.xml", palette.styles_xml());
    check();
    for (size_t i = 0; i < sheets.size(); ++i) {
        PlannedSheet& sheet = sheets[i];
        zip.begin_member(sheet_part_name(i), sheet.large);
        sheet.writer.begin_output(zip, i == 0, shown_path);
        sheet.fill(sheet.writer);
        sheet.writer.finish_output();
        zip.end_member();
        check();
    }
    zip.finish();
    check();
}

}  // namespace

std::string audit_timestamp(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string audit_line(const std::string& timestamp) {
    return "审计执行时间: " + timestamp + "  |  数据来源: 本地双轨导入  |  审计结论: 核对完成";
}

void check_sheet_capacity(const ReconcileResult& result, uint64_t max_data_rows) {
    // The overview's channel table starts below eleven rows of its own, which
    // take the place of one header row on the other sheets.
    const uint64_t channel_rows = result.channel_stats.size() + OVERVIEW_ROWS_ABOVE_CHANNELS - 1;
    const struct {
        const char* sheet;
        uint64_t rows;
    } tables[] = {
        {ALL_ORDERS_SHEET, result.reconciled_orders.size()},
        {DISCREPANCY_SHEET, result.discrepancies.size()},
        {ORPHAN_SHEET, result.orphan_statements.size()},
        {OVERVIEW_SHEET, channel_rows},
    };
    for (const auto& table : tables) {
        if (table.rows > max_data_rows) {
            throw PalvenorError(audit_messages::too_many_rows(table.sheet, table.rows, max_data_rows));
        }
    }
}

std::string export_audit_excel_with_row_limit(const ReconcileResult& reconcile_result,
                                              const std::string& output_path, uint64_t max_data_rows) {
    check_sheet_capacity(reconcile_result, max_data_rows);
    const OutputLocation location = plan_output(output_path);
    const std::time_t now = std::time(nullptr);
    const std::string timestamp = audit_timestamp(now);

    AuditPalette palette;
    const ReconcileResult& result = reconcile_result;
    std::vector<PlannedSheet> sheets;
    sheets.push_back({SheetWriter(OVERVIEW_SHEET, OVERVIEW_COLUMNS),
                      [&](SheetWriter& s) { write_overview_sheet(s, palette, result, timestamp); }});
    sheets.push_back({SheetWriter(DISCREPANCY_SHEET, ORDER_COLUMNS),
                      [&](SheetWriter& s) { write_discrepancy_sheet(s, palette, result); },
                      order_sheet_is_large(result.discrepancies)});
    sheets.push_back({SheetWriter(ALL_ORDERS_SHEET, ORDER_COLUMNS),
                      [&](SheetWriter& s) { write_all_orders_sheet(s, palette, result); },
                      order_sheet_is_large(result.reconciled_orders)});
    if (!result.orphan_statements.empty()) {
        sheets.push_back({SheetWriter(ORPHAN_SHEET, ORPHAN_COLUMNS),
                          [&](SheetWriter& s) { write_orphan_sheet(s, palette, result); },
                          orphan_sheet_is_large(result.orphan_statements)});
    }

    // The measuring pass: texts too long for a cell fail here, before
    // anything is written, and the column widths become known.
    for (PlannedSheet& sheet : sheets) sheet.fill(sheet.writer);

    // Rows are compressed into the package as they are produced, so memory
    // stays flat however many orders there are. Nothing is written at the
    // output location itself until the complete package is on disk.
    prepare_output_directory(location);
    try {
        write_package(location.temp.string(), output_path, sheets, palette, now);
        commit_output(location);
    } catch (...) {
        discard_temp(location);
        throw;
    }
    return output_path;
}

}  // namespace audit

std::string export_audit_excel(const ReconcileResult& reconcile_result, const std::string& output_path) {
    return audit::export_audit_excel_with_row_limit(reconcile_result, output_path, audit::MAX_SHEET_DATA_ROWS);
}

}  // namespace palvenor
