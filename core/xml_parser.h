#pragma once
// A thin wrapper around expat for the parts of an .xlsx package: names are
// matched by their local part, whatever prefix a writer chose ("x:c" or "c";
// namespace URIs are not resolved, which keeps the hot path cheap), fed in
// chunks, and refusing any DOCTYPE so that no entity is ever declared or
// expanded. Handlers must not let exceptions escape into expat: they call
// fail() instead, and the next feed() throws the message.

#include <string>
#include <string_view>

struct XML_ParserStruct;

namespace palvenor {

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // `attrs` is the expat list: name, value, name, value, ..., nullptr.
    virtual void start_element(std::string_view local_name, const char** attrs) = 0;
    virtual void end_element(std::string_view local_name) = 0;
    virtual void characters(const char* data, size_t length) {}
};

// The local part of a qualified name "prefix:local".
inline std::string_view xml_local_name(const char* name) {
    std::string_view s(name);
    const size_t colon = s.find(':');
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

// The value of the attribute with that local name, or nullptr. With
// `namespaced` the attribute must carry a prefix (r:id), otherwise it must not;
// namespace declarations (xmlns:...) never match.
const char* xml_attribute(const char** attrs, std::string_view local_name, bool namespaced = false);

class XmlParser {
public:
    XmlParser(std::string part_name, XmlHandler& handler);
    ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // Throws PalvenorError on malformed XML, a DOCTYPE or a handler's failure.
    void feed(const char* data, size_t length, bool is_final);
    // Stops parsing; feed() then throws `message`.
    void fail(std::string message);

private:
    static void on_start(void* self, const char* name, const char** attrs);
    static void on_end(void* self, const char* name);
    static void on_characters(void* self, const char* data, int length);
    static void on_doctype(void* self, const char*, const char*, const char*, int);
    template <class F>
    void guarded(F&& f);

    XML_ParserStruct* parser_;
    std::string part_name_;
    XmlHandler& handler_;
    std::string error_;
};

}  // namespace palvenor
