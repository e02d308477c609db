#pragma once
// The style palette of the audit workbook: fonts, fills, the data-cell border
// and the alignments, combined into cell formats on demand. Every combination
// gets one index per workbook, shared by all sheets, and styles.xml lists
// exactly the combinations used.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace palvenor::audit {

inline constexpr const char* AUDIT_FONT_FAMILY = "微软雅黑";

struct FontStyle {
    double size;
    bool bold;
    uint32_t color;  // 0xRRGGBB
};

inline constexpr FontStyle title_font{16, true, 0x0F172A};
inline constexpr FontStyle subtitle_font{10, false, 0x64748B};
inline constexpr FontStyle section_font{12, true, 0x1E293B};
inline constexpr FontStyle header_font{11, true, 0xFFFFFF};
inline constexpr FontStyle cell_font{10, false, 0x334155};
inline constexpr FontStyle metric_title_font{10, false, 0x64748B};
inline constexpr FontStyle metric_val_font{18, true, 0x0F172A};
inline constexpr FontStyle alert_font{10, true, 0xDC2626};
inline constexpr FontStyle warning_font{10, true, 0xD97706};
inline constexpr FontStyle success_font{10, true, 0x16A34A};

// Solid fills (foreground and background the same colour); NO_FILL for none.
inline constexpr int64_t NO_FILL = -1;
inline constexpr int64_t navy_fill = 0x1E3A8A;
inline constexpr int64_t red_header_fill = 0xDC2626;
inline constexpr int64_t amber_header_fill = 0xD97706;
inline constexpr int64_t card_bg_fill = 0xF8FAFC;
inline constexpr int64_t red_cell_fill = 0xFEE2E2;
inline constexpr int64_t amber_cell_fill = 0xFEF3C7;
inline constexpr int64_t green_cell_fill = 0xDCFCE7;

// thin_border: a thin line on the four sides in this colour.
inline constexpr uint32_t THIN_BORDER_COLOR = 0xE2E8F0;

enum class HAlign { none, center, left, right };

struct CellStyle {
    FontStyle font;
    int64_t fill = NO_FILL;
    bool thin_border = false;
    HAlign horizontal = HAlign::none;
    bool vertical_center = false;
};

// Index of a cell format in styles.xml; 0 is the default format.
using StyleId = uint32_t;

class AuditPalette {
public:
    // The format showing exactly this style; created on first use.
    StyleId format(const CellStyle& style);

    // The three kinds of cell the tables use.
    StyleId header(int64_t fill);
    StyleId data(HAlign horizontal, const FontStyle& font = cell_font, int64_t fill = NO_FILL);
    StyleId card(const FontStyle& font);

    // The styles part listing every format handed out so far.
    std::string styles_xml() const;

private:
    using Key = std::tuple<double, bool, uint32_t, int64_t, bool, int, bool>;
    std::map<Key, StyleId> ids_;
    std::vector<CellStyle> styles_;  // styles_[i] is format i + 1
};

}  // namespace palvenor::audit
