#pragma once

#include <string>

#include "db/database.hpp"

namespace velmora::squads {

/// A run as a Markdown document: its record, its briefing, its members and the stored output of its tasks.
std::string export_squad_report(db::DbState& database, const std::string& id);

}  // namespace velmora::squads
