#include "audit_styles.h"

#include "error.h"

namespace palvenor::audit {

lxw_format* AuditPalette::format(const CellStyle& style) {
    const Key key{style.font.size, style.font.bold, style.font.color, style.fill,
                  style.thin_border, static_cast<int>(style.horizontal), style.vertical_center};
    if (auto found = formats_.find(key); found != formats_.end()) return found->second;

    lxw_format* f = workbook_add_format(workbook_);
    if (f == nullptr) throw PalvenorError("生成审计报表失败：内存不足，无法创建单元格样式");
    format_set_font_name(f, AUDIT_FONT_FAMILY);
    format_set_font_size(f, style.font.size);
    if (style.font.bold) format_set_bold(f);
    format_set_font_color(f, style.font.color);
    if (style.fill != NO_FILL) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_fg_color(f, static_cast<lxw_color_t>(style.fill));
        format_set_bg_color(f, static_cast<lxw_color_t>(style.fill));
    }
    if (style.thin_border) {
        format_set_border(f, LXW_BORDER_THIN);
        format_set_border_color(f, THIN_BORDER_COLOR);
    }
    switch (style.horizontal) {
        case HAlign::none: break;
        case HAlign::center: format_set_align(f, LXW_ALIGN_CENTER); break;
        case HAlign::left: format_set_align(f, LXW_ALIGN_LEFT); break;
        case HAlign::right: format_set_align(f, LXW_ALIGN_RIGHT); break;
    }
    if (style.vertical_center) format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    formats_.emplace(key, f);
    return f;
}

lxw_format* AuditPalette::header(int64_t fill) {
    return format({header_font, fill, false, HAlign::center, true});
}

lxw_format* AuditPalette::data(HAlign horizontal, const FontStyle& font, int64_t fill) {
    return format({font, fill, true, horizontal, true});
}

lxw_format* AuditPalette::card(const FontStyle& font) {
    return format({font, card_bg_fill, false, HAlign::center, true});
}

}  // namespace palvenor::audit
