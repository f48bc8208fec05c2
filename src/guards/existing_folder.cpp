/*
 * Turns a path that is not an existing folder into one of two refusals, both quoting what the user
 * typed.
 */
#include "guards/existing_folder.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"

namespace velmora::guards {

void require_existing_folder(const std::string& resolved, std::string_view given) {
  if (is_absolute(resolved) && is_directory(resolved)) return;
  // A relative path skips this test too, so it gets the "não existe" message even when something
  // lies there.
  if (is_absolute(resolved) && path_exists(resolved)) throw Error(concat("'", given, "' não é uma pasta."));
  throw Error(concat("A pasta '", given, "' não existe."));
}

}  // namespace velmora::guards
