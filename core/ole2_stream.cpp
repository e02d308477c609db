#include "ole2_stream.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>

#include <memory>
#include <mutex>
#include <optional>

#include "error.h"
#include "xls_messages.h"

namespace palvenor {

namespace {

struct GObjectUnref {
    void operator()(void* object) const {
        if (object) g_object_unref(object);
    }
};
using InputPtr = std::unique_ptr<GsfInput, GObjectUnref>;
using InfilePtr = std::unique_ptr<GsfInfile, GObjectUnref>;

bool equals_ascii_nocase(const char* a, std::string_view b) {
    if (!a) return false;
    size_t i = 0;
    for (; a[i] != '\0'; ++i) {
        if (i >= b.size()) return false;
        if (g_ascii_tolower(a[i]) != g_ascii_tolower(b[i])) return false;
    }
    return i == b.size();
}

// Index of the root entry named `name` (letter case ignored: some writers
// spell "WORKBOOK"), if any.
std::optional<int> find_child(GsfInfile* root, std::string_view name) {
    const int n = gsf_infile_num_children(root);
    for (int i = 0; i < n; ++i) {
        if (equals_ascii_nocase(gsf_infile_name_by_index(root, i), name)) return i;
    }
    return std::nullopt;
}

void discard_log(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// libgsf reports a damaged container on standard error ("BAT had ... instead
// of a terminator") besides failing; the user gets our own message instead.
void silence_container_warnings() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE);
        g_log_set_handler("libgsf:msole", levels, discard_log, nullptr);
        g_log_set_handler("libgsf", levels, discard_log, nullptr);
    });
}

}  // namespace

std::string read_workbook_stream(std::string_view bytes) {
    silence_container_warnings();
    // No copy: the input only borrows the caller's bytes for this call.
    InputPtr source(gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                         static_cast<gsf_off_t>(bytes.size()), FALSE));
    if (!source) throw PalvenorError(std::string(xls_messages::kNotOle2));
    GError* error = nullptr;
    InfilePtr root(gsf_infile_msole_new(source.get(), &error));
    if (error) g_error_free(error);
    if (!root) throw PalvenorError(std::string(xls_messages::kNotOle2));

    std::optional<int> index = find_child(root.get(), "Workbook");
    if (!index) {
        if (find_child(root.get(), "Book")) throw PalvenorError(std::string(xls_messages::kBiff5));
        if (find_child(root.get(), "EncryptedPackage")) {
            throw PalvenorError(std::string(xls_messages::kEncryptedPackage));
        }
        throw PalvenorError(std::string(xls_messages::kNoWorkbookStream));
    }
    InputPtr stream(gsf_infile_child_by_index(root.get(), *index));
    if (!stream) throw PalvenorError(std::string(xls_messages::kNotOle2));
    if (GSF_IS_INFILE(stream.get()) && gsf_infile_num_children(GSF_INFILE(stream.get())) >= 0) {
        // A storage (folder) of that name, not a stream.
        throw PalvenorError(std::string(xls_messages::kNoWorkbookStream));
    }

    // The directory states the stream's size; a sector chain can only hold
    // as many bytes as the file has, so a larger claim is a lie.
    const gsf_off_t size = gsf_input_size(stream.get());
    if (size < 0 || static_cast<guint64>(size) > bytes.size()) {
        throw PalvenorError(xls_messages::corrupt(xls_messages::kStreamTooLarge));
    }
    std::string content(static_cast<size_t>(size), '\0');
    size_t done = 0;
    constexpr size_t kChunk = 1 << 20;
    while (done < content.size()) {
        const size_t n = std::min(kChunk, content.size() - done);
        if (!gsf_input_read(stream.get(), n, reinterpret_cast<guint8*>(content.data() + done))) {
            throw PalvenorError(xls_messages::corrupt(xls_messages::kStreamUnreadable));
        }
        done += n;
    }
    return content;
}

}  // namespace palvenor
