#pragma once

#include "db/sqlite.hpp"

namespace velmora::db {

/// Brings a new file, or one of an earlier release, to the current tables, vacuum mode and indexes. Throws Error; the
/// migrations committed by then stay, and the next start goes on from there.
void prepare_schema(Connection& writer);

}  // namespace velmora::db
