/*
 * Collects the distinct cell styles the sheets ask for and turns them into the workbook's styles
 * part. format deduplicates each full style by key and returns its id. The id is the style's
 * 1-based position, which equals its index in cellXfs because entry 0 there is the default xf.
 * styles_xml runs once after all lookups. It builds deduplicated font and fill tables and one xf
 * per style that points into them.
 */
#include "audit_styles.h"

#include <fmt/core.h>

namespace palvenor::audit {

namespace {

// Keeps the low 24 bits and adds an opaque alpha: 0x123456 becomes "FF123456".
std::string argb(uint32_t rgb) { return fmt::format("FF{:06X}", rgb & 0xFFFFFF); }

// HAlign::none maps to an empty string. styles_xml only asks for a name when the alignment is not
// none.
const char* align_name(HAlign align) {
    switch (align) {
        case HAlign::center: return "center";
        case HAlign::left: return "left";
        case HAlign::right: return "right";
        case HAlign::none: break;
    }
    return "";
}

// Index of `value` in `list`, appended when new.
template <typename T>
size_t index_in(std::vector<T>& list, const T& value) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == value) return i;
    }
    list.push_back(value);
    return list.size() - 1;
}

}  // namespace

// All seven fields form the key, so styles that differ in any one of them get separate ids. The
// first new style gets id 1, the second id 2, and so on.
StyleId AuditPalette::format(const CellStyle& style) {
    const Key key{style.font.size, style.font.bold, style.font.color, style.fill,
                  style.thin_border, static_cast<int>(style.horizontal), style.vertical_center};
    if (auto found = ids_.find(key); found != ids_.end()) return found->second;
    styles_.push_back(style);
    const auto id = static_cast<StyleId>(styles_.size());
    ids_.emplace(key, id);
    return id;
}

// Header cells are centred both ways and have no border.
StyleId AuditPalette::header(int64_t fill) { return format({header_font, fill, false, HAlign::center, true}); }

// Data cells always get the thin border and vertical centring. Only the alignment, font and fill
// vary.
StyleId AuditPalette::data(HAlign horizontal, const FontStyle& font, int64_t fill) {
    return format({font, fill, true, horizontal, true});
}

StyleId AuditPalette::card(const FontStyle& font) {
    return format({font, card_bg_fill, false, HAlign::center, true});
}

std::string AuditPalette::styles_xml() const {
    // Font 0, fills 0-1 and border 0 are the defaults every workbook carries
    // (fill 1, gray125, is required by spreadsheet programs). The default
    // font stays the usual 11-point one, since column widths are measured in
    // its digit width.
    using FontKey = std::tuple<double, bool, uint32_t>;
    std::vector<FontKey> fonts;
    std::vector<int64_t> fills;
    std::string xfs = R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)";
    for (const CellStyle& s : styles_) {
        // Font ids start at 1, after the default font. Fill ids start at 2, after the required
        // none and gray125 fills, so the first distinct colour becomes fillId 2.
        const size_t font = 1 + index_in(fonts, FontKey{s.font.size, s.font.bold, s.font.color});
        const size_t fill = s.fill == NO_FILL ? 0 : 2 + index_in(fills, s.fill);
        const bool aligned = s.horizontal != HAlign::none || s.vertical_center;
        xfs += fmt::format(R"(<xf numFmtId="0" fontId="{}" fillId="{}" borderId="{}" xfId="0" applyFont="1")",
                           font, fill, s.thin_border ? 1 : 0);
        if (fill != 0) xfs += R"( applyFill="1")";
        if (s.thin_border) xfs += R"( applyBorder="1")";
        // Styles with no alignment close the xf here without an alignment element.
        if (!aligned) {
            xfs += "/>";
            continue;
        }
        xfs += R"( applyAlignment="1"><alignment)";
        if (s.horizontal != HAlign::none) xfs += fmt::format(R"( horizontal="{}")", align_name(s.horizontal));
        if (s.vertical_center) xfs += R"( vertical="center")";
        xfs += "/></xf>";
    }

    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    // The count includes the default font written first.
    xml += fmt::format(R"(<fonts count="{}"><font><sz val="11"/><color rgb="FF000000"/><name val="Calibri"/>)"
                       R"(<family val="2"/></font>)",
                       fonts.size() + 1);
    for (const auto& [size, bold, color] : fonts) {
        xml += fmt::format(R"(<font>{}<sz val="{}"/><color rgb="{}"/><name val="{}"/><family val="2"/></font>)",
                           bold ? "<b/>" : "", size, argb(color), AUDIT_FONT_FAMILY);
    }
    xml += fmt::format(R"(</fonts><fills count="{}"><fill><patternFill patternType="none"/></fill>)"
                       R"(<fill><patternFill patternType="gray125"/></fill>)",
                       fills.size() + 2);
    for (const int64_t fill : fills) {
        const std::string color = argb(static_cast<uint32_t>(fill));
        xml += fmt::format(R"(<fill><patternFill patternType="solid"><fgColor rgb="{0}"/><bgColor rgb="{0}"/>)"
                           R"(</patternFill></fill>)",
                           color);
    }
    // The shared attribute tail for each side of the thin border.
    const std::string side = fmt::format(R"( style="thin"><color rgb="{}"/>)", argb(THIN_BORDER_COLOR));
    xml += R"(</fills><borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border>)";
    xml += "<border><left" + side + "</left><right" + side + "</right><top" + side + "</top><bottom" + side +
           "</bottom><diagonal/></border></borders>";
    xml += R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)";
    // One xf per style plus the default, matching the ids that format handed out.
    xml += fmt::format(R"(<cellXfs count="{}">)", styles_.size() + 1) + xfs + "</cellXfs>";
    xml += R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
           R"(<dxfs count="0"/><tableStyles count="0" defaultTableStyle="TableStyleMedium9" )"
           R"(defaultPivotStyle="PivotStyleLight16"/></styleSheet>)";
    return xml;
}

}  // namespace palvenor::audit
