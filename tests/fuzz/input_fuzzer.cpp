// Feeds arbitrary bytes to what first meets the user interface's input: the argument decoder and the guards. They may
// refuse with an Error; any other exception, a sanitizer's report or a broken promise is a finding.

#include <cstdint>
#include <cstdlib>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "guards/path_guard.hpp"
#include "guards/shell_command.hpp"
#include "ipc/arguments.hpp"

namespace {

using namespace velmora;

void require(bool promise) {
  if (!promise) std::abort();
}

template <class... Types>
void decode_as_each(const ipc::Arguments& arguments) {
  (unless_error([&] { arguments.required<Types>("v"); }), ...);
  (unless_error([&] { arguments.optional<Types>("v"); }), ...);
}

void fuzz_decoder(std::string_view input) {
  json::value parsed;
  if (!try_parse_json(input, parsed)) return;
  json::value written_and_read;
  require(try_parse_json(to_json_text(parsed), written_and_read));
  const ipc::Payload payload = std::move(parsed);
  decode_as_each<std::string, bool, double, std::uint16_t, std::uint32_t, std::int64_t, std::uint64_t>(
      {"fuzz", payload});
}

void fuzz_guards(std::string_view input) {
  if (const auto path = unless_error([&] { return guards::validate_path(input); })) {
    require(!contains(*path, '\0') && !path->starts_with("/etc") && !guards::is_sensitive_path(to_valid_utf8(*path)));
  }
  if (const auto command = unless_error([&] { return guards::validate_shell_command(input); })) {
    require(!command->program.empty() && input.find_first_of(";|`") == input.npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz_decoder(input);
  fuzz_guards(input);
  return 0;
}
