/*
 * Drives expat for an XmlHandler. Static callbacks recover the XmlParser from expat's user data,
 * strip name prefixes and forward each event to the handler inside guarded(). guarded() catches
 * any exception a handler throws, stores its message and stops expat, so nothing unwinds through
 * expat's C frames. feed() then rethrows the stored message as PalvenorError once XML_Parse
 * returns. Only the first failure's message is kept.
 */
#include "xml_parser.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <new>

#include "error.h"
#include "xlsx_messages.h"

namespace palvenor {

namespace msg = xlsx_messages;

// attrs alternates name and value. "xmlns:r" has its colon at 5 and is skipped. With namespaced
// set, "r:id" matches local name "id".
const char* xml_attribute(const char** attrs, std::string_view local_name, bool namespaced) {
    for (size_t i = 0; attrs[i] != nullptr; i += 2) {
        const std::string_view name(attrs[i]);
        const size_t colon = name.find(':');
        if ((colon != std::string_view::npos) != namespaced) continue;
        if (colon == 5 && name.substr(0, 5) == "xmlns") continue;
        const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
        if (local == local_name) return attrs[i + 1];
    }
    return nullptr;
}

XmlParser::XmlParser(std::string part_name, XmlHandler& handler)
    : parser_(XML_ParserCreate(nullptr)), part_name_(std::move(part_name)), handler_(handler) {
    // XML_ParserCreate returns null when it cannot allocate.
    if (parser_ == nullptr) throw std::bad_alloc();
    // The static callbacks cast this pointer back to reach the parser and its handler.
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &XmlParser::on_start, &XmlParser::on_end);
    XML_SetCharacterDataHandler(parser_, &XmlParser::on_characters);
    XML_SetStartDoctypeDeclHandler(parser_, &XmlParser::on_doctype);
    // No external entity, DTD or parameter entity is ever loaded.
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlParser::~XmlParser() { XML_ParserFree(parser_); }

void XmlParser::fail(std::string message) {
    // The first message wins, but every call still stops the parser.
    if (error_.empty()) error_ = std::move(message);
    XML_StopParser(parser_, XML_FALSE);
}

template <class F>
void XmlParser::guarded(F&& f) {
    // After a failure, the callbacks expat still delivers before it halts are ignored.
    if (!error_.empty()) return;
    try {
        f();
    } catch (const PalvenorError& e) {
        fail(e.what());
    } catch (const std::bad_alloc&) {
        // A fixed message is used, since building one from the exception could itself fail to
        // allocate.
        fail("内存不足，无法读取工作簿");
    } catch (const std::exception& e) {
        fail(msg::corrupt(e.what()));
    }
}

void XmlParser::on_start(void* self, const char* name, const char** attrs) {
    auto* p = static_cast<XmlParser*>(self);
    p->guarded([&] { p->handler_.start_element(xml_local_name(name), attrs); });
}

void XmlParser::on_end(void* self, const char* name) {
    auto* p = static_cast<XmlParser*>(self);
    p->guarded([&] { p->handler_.end_element(xml_local_name(name)); });
}

void XmlParser::on_characters(void* self, const char* data, int length) {
    auto* p = static_cast<XmlParser*>(self);
    p->guarded([&] { p->handler_.characters(data, static_cast<size_t>(length)); });
}

// The doctype is rejected whatever it contains, when it starts and before any declaration inside
// it is handled.
void XmlParser::on_doctype(void* self, const char*, const char*, const char*, int) {
    auto* p = static_cast<XmlParser*>(self);
    p->fail(msg::doctype_rejected(p->part_name_));
}

void XmlParser::feed(const char* data, size_t length, bool is_final) {
    while (true) {
        // XML_Parse takes an int length, so the input is sliced. Only the slice that ends the
        // input carries is_final. A zero-length final call still makes one XML_Parse call, which
        // ends the document.
        const int n = static_cast<int>(std::min<size_t>(length, INT_MAX / 2));
        const bool last = is_final && static_cast<size_t>(n) == length;
        const XML_Status status = XML_Parse(parser_, data, n, last ? XML_TRUE : XML_FALSE);
        // The stored error is checked before the status, because a parser stopped by fail() also
        // returns a non-OK status.
        if (!error_.empty()) throw PalvenorError(error_);
        if (status != XML_STATUS_OK) {
            throw PalvenorError(msg::xml_error(part_name_, XML_GetCurrentLineNumber(parser_),
                                               XML_ErrorString(XML_GetErrorCode(parser_))));
        }
        data += n;
        length -= static_cast<size_t>(n);
        if (length == 0) return;
    }
}

}  // namespace palvenor
