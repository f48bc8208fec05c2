#include "agents/chat.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "agents/cli_options.hpp"
#include "agents/registry.hpp"
#include "agents/settings.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "guards/path_guard.hpp"
#include "runtime/child.hpp"
#include "runtime/spawn.hpp"
#include "runtime/tool_environment.hpp"

namespace velmora::agents {
namespace {

constexpr std::size_t kReadSize = 1024;
/// Of what the CLI says on its standard error, only the start is kept: that is where it says why it gave up.
constexpr std::size_t kKeptErrorBytes = 8 * 1024;
constexpr std::chrono::milliseconds kErrorsGrace(300);
constexpr char kEscape = '\x1b';
constexpr std::string_view kUndescribedModelMarker = "isn't described by this version";

rt::Command chat_command(const std::string& folder, std::string_view prompt, std::string_view model,
                         std::string_view effort) {
  auto [args, input] = rt::print_prompt("-p", apply_mode_directive(prompt));
  args.insert(args.end(), {"--permission-mode", cli_permission_mode(current_permission_mode())});
  if (const auto alias = filter_model_alias(filter_option_text(model))) args.insert(args.end(), {"--model", *alias});
  if (const auto level = filter_option_text(effort); !level.empty()) args.insert(args.end(), {"--effort", level});

  rt::Command command = rt::tool_command("claude", std::move(args), folder);
  command.set_env(kUnknownModelWindowVariable, "1");
  command.input = std::move(input);
  return command;
}

/// Reads the pipe until it ends, or until `stop` once the pipe is empty, so that the CLI never waits on it; keeps its
/// start.
rt::Task<> keep_errors(rt::AsyncFd pipe, std::shared_ptr<std::string> kept, rt::Signal stop) {
  std::array<char, kReadSize> buffer;
  while (const std::size_t count = co_await pipe.read_some(buffer, stop)) {
    kept->append(buffer.data(), std::min(count, kKeptErrorBytes - std::min(kKeptErrorBytes, kept->size())));
  }
}

/// Nothing when the system cannot tell.
rt::Task<std::optional<rt::ExitStatus>> wait_for_end(const rt::Child& child) {
  try {
    co_return co_await child.wait();
  } catch (const OsError&) {
    co_return std::nullopt;
  }
}

/// Why a CLI that answered nothing failed, in its own words.
std::string failure_text(std::string_view errors, const rt::ExitStatus& status) {
  ReplyCleaner cleaner;
  const std::string said(trim(cleaner.clean(errors)));
  if (said.empty()) return concat("O claude CLI terminou sem resposta (", status.text(), ")");
  if (is_root_bypass_refusal(said)) return concat(said, "\n", kRootBypassAdvice);
  return said;
}

}  // namespace

std::string ReplyCleaner::clean(std::string_view piece) {
  pending_bytes_ += piece;
  std::string text;
  for (const char c : decode_utf8_stream(pending_bytes_)) {
    if (in_escape_) {
      in_escape_ = !is_ascii_letter(c);
    } else if (c == kEscape) {
      in_escape_ = true;
    } else {
      text += c;
    }
  }
  return replace_all(replace_all(text, kUnrecognizedModelMarker, ""), kUndescribedModelMarker, "");
}

rt::Task<std::string> chat_redazir(ipc::AppHandle& app, std::string folder, std::string prompt, std::string model,
                                   std::optional<std::string> effort) {
  rt::Child child(chat_command(guards::validate_path(folder), prompt, model, effort.value_or("")));
  auto* registry = app.try_state<PtyState>();
  const auto registration = registry != nullptr ? registry->track_chat_process(child.pid()) : nullptr;

  const auto errors = std::make_shared<std::string>();
  const rt::Trigger stop_reading_errors;
  const rt::Signal errors_read = rt::spawn(keep_errors(child.take_stderr(), errors, stop_reading_errors.signal()));
  rt::AsyncFd output = child.take_stdout();
  ReplyCleaner cleaner;
  std::string reply;
  std::array<char, kReadSize> buffer;
  while (const std::size_t count = co_await output.read_some(buffer)) {
    const std::string text = cleaner.clean({buffer.data(), count});
    if (text.empty()) continue;
    app.host().emit("redazir-chunk", json::string(text));
    reply += text;
  }
  const std::optional<rt::ExitStatus> status = co_await wait_for_end(child);
  // A process that the CLI left behind may hold the pipe open.
  co_await rt::sleep_for(kErrorsGrace, errors_read);
  stop_reading_errors.fire();
  co_await errors_read.wait();
  // A failure with an answer, such as "Not logged in", is shown as the answer; one without is an error. A CLI that was
  // stopped, as a kill of every agent stops it, has not failed.
  if (reply.empty() && status && status->code.value_or(0) != 0) throw Error(failure_text(*errors, *status));
  co_return reply;
}

void save_chat_message(db::DbState& database, const std::string& role, const std::string& content) {
  database.writer.with([&](db::Connection& writer) {
    writer.execute("INSERT INTO chat_messages (role, content) VALUES (?1, ?2)", role, content);
  });
}

std::vector<ChatMessage> get_chat_messages(db::DbState& database) {
  return database.reader.with([](db::Connection& reader) {
    return reader.query("SELECT id, role, content, timestamp FROM chat_messages ORDER BY id ASC")
        .map_rows([](const db::Statement& row) {
          return ChatMessage{row.integer(0), row.text(1), row.text(2), row.text(3)};
        });
  });
}

}  // namespace velmora::agents
