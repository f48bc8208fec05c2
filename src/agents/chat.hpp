#pragma once

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.hpp"
#include "ipc/app_handle.hpp"
#include "runtime/task.hpp"

/// Redazir, the orchestrator chat. The user interface holds the conversation; each question is a fresh `claude` run.
namespace velmora::agents {

/// Turns the CLI's output, piece by piece, into plain text: whole characters, no escape sequences, no model warnings.
class ReplyCleaner {
 public:
  std::string clean(std::string_view piece);

 private:
  std::string pending_bytes_;
  bool in_escape_ = false;
};

/// Streams the reply as `redazir-chunk` events and answers all of it, however the CLI ends. A CLI that fails without a
/// reply fails the call with what it said on its standard error.
rt::Task<std::string> chat_redazir(ipc::AppHandle& app, std::string folder, std::string prompt, std::string model,
                                   std::optional<std::string> effort);

struct ChatMessage {
  std::int64_t id = 0;
  std::string role;
  std::string content;
  std::string timestamp;
};
BOOST_DESCRIBE_STRUCT(ChatMessage, (), (id, role, content, timestamp))

void save_chat_message(db::DbState& database, const std::string& role, const std::string& content);

/// Oldest first.
std::vector<ChatMessage> get_chat_messages(db::DbState& database);

}  // namespace velmora::agents
