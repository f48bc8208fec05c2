#include "agents/chat.hpp"

#include <array>

#include "agents/cli_options.hpp"
#include "agents/registry.hpp"
#include "agents/settings.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "guards/path_guard.hpp"
#include "runtime/child.hpp"
#include "runtime/tool_environment.hpp"

namespace velmora::agents {
namespace {

constexpr std::size_t kReadSize = 1024;
constexpr char kEscape = '\x1b';
constexpr std::string_view kUndescribedModelMarker = "isn't described by this version";

rt::Command chat_command(const std::string& folder, std::string_view prompt, std::string_view model,
                         std::string_view effort) {
  std::vector<std::string> args{"-p", apply_mode_directive(prompt), "--permission-mode",
                                cli_permission_mode(current_permission_mode())};
  if (const auto alias = filter_model_alias(filter_option_text(model))) args.insert(args.end(), {"--model", *alias});
  if (const auto level = filter_option_text(effort); !level.empty()) args.insert(args.end(), {"--effort", level});

  rt::Command command = rt::tool_command("claude", std::move(args), folder);
  command.set_env(kUnknownModelWindowVariable, "1");
  command.err = rt::Command::Stdio::kNull;
  return command;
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
  co_await child.exited().wait();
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
