#pragma once
// The one error type of the library: every failure carries a message text
// that the caller can show to the user as it is.

#include <stdexcept>
#include <string>

namespace palvenor {

class PalvenorError : public std::runtime_error {
public:
    explicit PalvenorError(const std::string& message) : std::runtime_error(message) {}
};

// Raised by a text decoder when the bytes are not valid in its encoding.
// read_data_file tells it apart from other failures: only this one leads from
// the UTF-8 attempt to the GB18030 attempt.
class DecodingError : public PalvenorError {
public:
    using PalvenorError::PalvenorError;
};

}  // namespace palvenor
