#include "base/error.hpp"

#include <cerrno>
#include <system_error>

namespace velmora {

OsError::OsError(int code)
    : Error(std::generic_category().message(code) + " (os error " + std::to_string(code) + ")"), code_(code) {}

OsError OsError::last() { return OsError(errno); }

}  // namespace velmora
