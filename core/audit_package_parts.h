#pragma once
// The fixed parts of the audit workbook's package around its sheets and
// styles: content types, relationships, the workbook part and the document
// properties.

#include <string>
#include <vector>

namespace palvenor::audit {

// Sheet i (0-based) is the part xl/worksheets/sheet{i+1}.xml.
std::string sheet_part_name(size_t index);

std::string content_types_xml(size_t sheet_count);
std::string root_relationships_xml();
std::string workbook_xml(const std::vector<std::string>& sheet_names);
std::string workbook_relationships_xml(size_t sheet_count);
std::string app_properties_xml();
// `created` in UTC, "YYYY-MM-DDTHH:MM:SSZ".
std::string core_properties_xml(const std::string& created);

}  // namespace palvenor::audit
