#pragma once
// Streams a ReconcileResult as one JSON object, member by member, in the
// order of the records, without building a document in memory.

#include <cstdio>

#include "reconcile_result.h"

namespace palvenor {

// Writes the result to `out` (buffered internally) followed by a newline.
// Integers are JSON integers; doubles the shortest text that reads back as
// the same double (12.0, -0.0); a non-finite double becomes null. Texts are
// escaped; a byte that is not valid UTF-8 is written as U+FFFD.
// Throws PalvenorError when writing fails.
void write_result_json(const ReconcileResult& result, std::FILE* out);

}  // namespace palvenor
