#pragma once

#include <string>
#include <string_view>

/// Agents routinely print keys and tokens, and the database outlives the task.
namespace velmora::tasks {

/// Replaces every token that looks like a credential by "[REDACTED_SECRET]".
std::string redact_secrets(std::string text);

/// Whether what follows the text could continue a credential that begins in it, so that cutting here would hide the
/// credential, or its rest, from redact_secrets().
bool may_end_inside_secret(std::string_view text);

}  // namespace velmora::tasks
