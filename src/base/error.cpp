/*
 * Turns errno values into error texts, with the C library's message followed by the number.
 */
#include "base/error.hpp"

#include <cerrno>
#include <system_error>

namespace velmora {

OsError::OsError(int code)
    : Error(std::generic_category().message(code) + " (os error " + std::to_string(code) + ")"), code_(code) {}

int OsError::last_code() { return errno; }

}  // namespace velmora
