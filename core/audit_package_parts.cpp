/*
 * Builds the fixed XML parts of the workbook package as strings. The parts depend on each other
 * through the sheet numbering. Sheet i is listed in content types as sheet{i+1}.xml, gets sheetId
 * i+1 and r:id rId{i+1} in the workbook part, and the workbook relationships map rId{i+1} to that
 * same file. Styles take the next free id after the sheets. A caller must pass the same sheet
 * count, and names of that count, to every builder, or the references stop matching.
 */
#include "audit_package_parts.h"

#include <fmt/core.h>

namespace palvenor::audit {

namespace {

constexpr const char* XML_DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* RELATIONSHIPS_NS = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* OFFICE_RELATIONSHIP = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Escapes the four characters that would break a double-quoted attribute. Apostrophes and control
// characters pass through unchanged.
std::string xml_attribute(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

}  // namespace

// Index 0 gives "xl/worksheets/sheet1.xml". The content-types override adds a leading slash to
// this name.
std::string sheet_part_name(size_t index) { return fmt::format("xl/worksheets/sheet{}.xml", index + 1); }

// The defaults cover every .rels and .xml part. Each override then gives one part its specific
// content type.
std::string content_types_xml(size_t sheet_count) {
    std::string xml = XML_DECLARATION;
    xml += R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
           R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
           R"(<Default Extension="xml" ContentType="application/xml"/>)"
           R"(<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>)"
           R"(<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>)"
           R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
           R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)";
    for (size_t i = 0; i < sheet_count; ++i) {
        xml += fmt::format(
            R"(<Override PartName="/{}" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)",
            sheet_part_name(i));
    }
    xml += "</Types>";
    return xml;
}

// Three fixed package-level relationships: rId1 is the workbook, rId2 the core properties and rId3
// the extended properties.
std::string root_relationships_xml() {
    return fmt::format(
        R"({}<Relationships xmlns="{}">)"
        R"(<Relationship Id="rId1" Type="{}/officeDocument" Target="xl/workbook.xml"/>)"
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
        R"(<Relationship Id="rId3" Type="{}/extended-properties" Target="docProps/app.xml"/>)"
        R"(</Relationships>)",
        XML_DECLARATION, RELATIONSHIPS_NS, OFFICE_RELATIONSHIP, OFFICE_RELATIONSHIP);
}

std::string workbook_xml(const std::vector<std::string>& sheet_names) {
    // The first sheet is the active one (no activeTab needed); no other sheet
    // is selected.
    std::string xml = XML_DECLARATION;
    xml += fmt::format(R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="{}">)",
                       OFFICE_RELATIONSHIP);
    xml += R"(<bookViews><workbookView xWindow="240" yWindow="15" windowWidth="16095" windowHeight="9660"/>)"
           R"(</bookViews><sheets>)";
    for (size_t i = 0; i < sheet_names.size(); ++i) {
        // sheetId and r:id are both i+1, matching the ids that workbook_relationships_xml assigns
        // to the same sheets.
        xml += fmt::format(R"(<sheet name="{}" sheetId="{}" r:id="rId{}"/>)", xml_attribute(sheet_names[i]), i + 1,
                           i + 1);
    }
    // fullCalcOnLoad asks the reading program to recalculate the whole workbook when it opens the
    // file.
    xml += R"(</sheets><calcPr calcId="124519" fullCalcOnLoad="1"/></workbook>)";
    return xml;
}

// Needs the same count as workbook_xml so that every rId in the workbook part resolves here.
std::string workbook_relationships_xml(size_t sheet_count) {
    std::string xml = XML_DECLARATION;
    xml += fmt::format(R"(<Relationships xmlns="{}">)", RELATIONSHIPS_NS);
    for (size_t i = 0; i < sheet_count; ++i) {
        xml += fmt::format(R"(<Relationship Id="rId{}" Type="{}/worksheet" Target="worksheets/sheet{}.xml"/>)", i + 1,
                           OFFICE_RELATIONSHIP, i + 1);
    }
    // Styles take the id after the last sheet. With 3 sheets, the sheets are rId1–rId3 and styles
    // is rId4, so the ids never collide.
    xml += fmt::format(R"(<Relationship Id="rId{}" Type="{}/styles" Target="styles.xml"/>)", sheet_count + 1,
                       OFFICE_RELATIONSHIP);
    xml += "</Relationships>";
    return xml;
}

std::string app_properties_xml() {
    return std::string(XML_DECLARATION) +
           R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" )"
           R"(xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">)"
           R"(<Application>Palvenor Pro</Application></Properties>)";
}

// `created` is inserted unescaped and used for both the created and the modified date, so it must
// already be in the W3CDTF form.
std::string core_properties_xml(const std::string& created) {
    return fmt::format(
        R"({}<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" )"
        R"(xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" )"
        R"(xmlns:dcmitype="http://purl.org/dc/dcmitype/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)"
        R"(<dc:creator>Palvenor Pro</dc:creator>)"
        R"(<dcterms:created xsi:type="dcterms:W3CDTF">{}</dcterms:created>)"
        R"(<dcterms:modified xsi:type="dcterms:W3CDTF">{}</dcterms:modified>)"
        R"(</cp:coreProperties>)",
        XML_DECLARATION, created, created);
}

}  // namespace palvenor::audit
