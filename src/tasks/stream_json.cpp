/*
 * Turns one line of the agent CLI's JSON stream into the text for the pane and the usage it
 * reports. render_stream_json_line parses the line, then text_of picks a renderer by the record's
 * type while usage_of looks for token counts on its own, so a record may give both, one or
 * neither. The renderers read through Field, which answers empty for what is missing, and so need
 * no checks of a record's shape. Text that the model writes is shown as its deltas arrive; whole
 * messages add tool calls and what the CLI wrote itself.
 */
#include "tasks/stream_json.hpp"

#include <boost/json/monotonic_resource.hpp>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "agents/cli_options.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"

namespace velmora::tasks {
namespace {

// Shown lines end with "\r\n" because a terminal goes down on "\n" alone without returning to the
// left edge.
constexpr std::string_view kRunningTool = "\x1b[90m⏳ [Executando...]\x1b[0m\r\n";
constexpr std::string_view kFinished = "\r\n\x1b[1;32m✔ Finalizado com sucesso.\x1b[0m\r\n";
/// Made by the CLI itself, such as an error's account: none of its text has streamed in.
constexpr std::string_view kSyntheticModel = "<synthetic>";
constexpr std::string_view kThinking = "\r\n\x1b[90m\x1b[3m💭 [Raciocinando...]\x1b[0m\r\n";
constexpr std::string_view kToolDone = "  \x1b[32m✔\x1b[0m \x1b[90mConcluído\x1b[0m\r\n";

// Lengths of text are in bytes, as size() counts them, not in characters.
constexpr std::size_t kLongestShownResult = 120;
constexpr std::size_t kShownErrorLines = 4;
constexpr std::size_t kShownCommandLines = 3;
// A first line of 80 bytes is shown whole; one of 81 is cut to at most 77.
constexpr std::size_t kLongestCollapsedCommand = 80;
constexpr std::size_t kCutCommandBytes = 77;
// One of these anywhere in a command collapses it, however few lines it has.
constexpr std::string_view kHereDocumentMarkers[] = {"<< 'EOF'", "<< EOF", "<< 'END'", "<< END", "<< \"EOF\""};

/// A place in a record that may not exist: whatever is missing or of another type reads as empty or as 0.
class Field {
 public:
  // Keeps a pointer and no copy: the parsed record must outlive its fields and the views that
  // text() gives out.
  explicit Field(const json::value* value) : value_(value) {}

  // A missing place answers with another missing one, so chains such as
  // record["message"]["content"] need no check in between.
  Field operator[](std::string_view key) const { return Field(exists() ? find_member(*value_, key) : nullptr); }

  bool exists() const { return value_ != nullptr; }
  // Presence alone decides: a null that is there is preferred to `other`, and then reads as empty.
  Field or_else(Field other) const { return exists() ? *this : other; }

  bool is_text() const { return exists() && value_->is_string(); }
  bool is_true() const { return exists() && value_->is_bool() && value_->get_bool(); }
  std::string_view text() const { return is_text() ? std::string_view(value_->get_string()) : ""; }
  double number() const { return exists() && value_->is_number() ? value_->to_number<double>() : 0; }

  // The parser stores an integer as signed when it fits and as unsigned only beyond that, so both
  // kinds are read. Negative numbers and fractions count as 0.
  std::uint64_t count() const {
    if (exists() && value_->is_uint64()) return value_->get_uint64();
    return exists() && value_->is_int64() && value_->get_int64() > 0 ? value_->get_int64() : 0;
  }

  std::vector<Field> elements() const {
    std::vector<Field> fields;
    if (!exists() || !value_->is_array()) return fields;
    for (const json::value& element : value_->get_array()) fields.emplace_back(&element);
    return fields;
  }

 private:
  const json::value* value_;
};

// Answers nothing when the four counts add up to 0, even if there is a cost; usage_of relies on
// this to look in a second place.
std::optional<Usage> read_usage(Field counts, double cost) {
  std::uint64_t tokens = 0;
  for (const std::string_view key :
       {"input_tokens", "output_tokens", "cache_creation_input_tokens", "cache_read_input_tokens"}) {
    // Each count is limited to the room left, so the sum stops at the largest value instead of
    // wrapping round. Ordinary counts just add up: 10 + 5 + 0 + 100 gives 115.
    tokens += std::min(counts[key].count(), std::numeric_limits<std::uint64_t>::max() - tokens);
  }
  if (tokens == 0) return std::nullopt;
  return Usage{.tokens = tokens, .cost = cost};
}

std::string grey(std::string_view text) { return concat("\x1b[90m", text, "\x1b[0m"); }
std::string red(std::string_view text) { return concat("\x1b[31m", text, "\x1b[0m"); }

std::string with_line_ends(std::string_view text) { return replace_all(text, "\n", "\r\n"); }

// Blocks without a text are passed over. The views point into the parsed record.
std::vector<std::string_view> render_text_blocks(Field blocks) {
  std::vector<std::string_view> texts;
  for (const Field block : blocks.elements()) {
    if (block["text"].is_text()) texts.push_back(block["text"].text());
  }
  return texts;
}

std::string render_tool_success(std::string_view result) {
  // The caller has trimmed the result, so a line end at the close adds no line: "a\nb\nc" has two
  // breaks and is shown as "3 linhas", without its text.
  if (const auto breaks = std::ranges::count(result, '\n'); breaks > 0) {
    return concat("  ", grey(concat("⎿  Concluído (", std::to_string(breaks + 1), " linhas)")), "\r\n");
  }
  // A single line of more than 120 bytes is not cut but replaced by the plain mark.
  if (result.empty() || result == "(Bash completed with no output)" || result.size() > kLongestShownResult) {
    return std::string(kToolDone);
  }
  return concat("  ", grey(concat("⎿  ", result)), "\r\n");
}

std::string render_tool_error(std::string_view result) {
  const std::vector<std::string_view> lines = split(result, '\n');
  std::string shown = join(std::span(lines).first(std::min(lines.size(), kShownErrorLines)), "\r\n  ");
  // Of six lines the first four are shown, followed by "+2 linhas de erro".
  if (lines.size() > kShownErrorLines) {
    shown += "\r\n" + grey(concat("  (... +", std::to_string(lines.size() - kShownErrorLines), " linhas de erro)"));
  }
  return concat("  \x1b[31m⎿  Erro: ", shown, "\x1b[0m\r\n");
}

std::string render_tool_result(Field block) {
  const Field content = block["content"];
  // Needs a name of its own, since `result` may be a view into it.
  const std::string joined = join(render_text_blocks(content), "\n");
  // The content is either a plain string or a list of blocks. Trimming here keeps blank edges out
  // of the line counts made by both renderers.
  const std::string_view result = trim(content.is_text() ? content.text() : joined);
  return block["is_error"].is_true() ? render_tool_error(result) : render_tool_success(result);
}

std::string shorten_command(std::string_view command) {
  const std::vector<std::string_view> lines = split(command, '\n');
  // Up to three lines are shown in full, each later one behind a "$" of its own.
  if (lines.size() <= kShownCommandLines && !contains_any(command, kHereDocumentMarkers)) {
    return join(lines, "\r\n  $ ");
  }
  // At least one line exists here, as this point needs more than three lines or a marker. Five
  // lines give the first one, cut if long, and " ... [5 linhas colapsadas]".
  std::string_view first = trim(lines.front());
  if (first.size() > kLongestCollapsedCommand) first = truncate_bytes(first, kCutCommandBytes);
  return concat(first, " ... [", std::to_string(lines.size()), " linhas colapsadas]");
}

std::string describe_bash_input(Field input) {
  // Trimmed before it is shortened, so that a line end after the command does not count as a
  // further line.
  const std::string command = concat("\x1b[33m$ ", shorten_command(trim(input["command"].text())), "\x1b[0m");
  const std::string_view description = input["description"].text();
  return description.empty() ? command : concat(grey(concat("# ", description)), "\r\n  ", command);
}

std::string_view summarize_tool_input(Field input) { return input["pattern"].or_else(input["query"]).text(); }

std::string render_tool_call(Field block) {
  // A call without a name is shown as "tool" and ends at the last return, without a detail.
  const std::string_view name = block["name"].is_text() ? block["name"].text() : "tool";
  const Field input = block["input"];
  // `colour` is an index into the terminal's palette of 256 colours, placed between "38;5;" and
  // "m".
  const auto line = [&](std::string_view colour, std::string_view detail) {
    return concat("\r\n\x1b[38;5;", colour, "m● \x1b[1;37m", name, "\x1b[0m", detail.empty() ? "" : " ", detail,
                  "\r\n");
  };
  if (name == "Write") return line("76", grey(input["file_path"].text()));
  if (name == "Edit") return line("214", grey(input["file_path"].text()));
  if (name == "Read") return line("75", grey(input["file_path"].text()));
  if (name == "Grep" || name == "Glob") return line("141", grey(summarize_tool_input(input)));
  if (name == "Bash") return line("214", describe_bash_input(input));
  return line("180", "");
}

/// The agent's own text blocks are not among those rendered: that text has already streamed in as deltas.
std::optional<std::string> render_blocks(Field record, std::string_view type, std::string (*render)(Field)) {
  std::string text;
  // The blocks are looked for inside the message first and in the record itself only when the
  // message has no content.
  for (const Field block : record["message"]["content"].or_else(record["content"]).elements()) {
    if (block["type"].text() == type) text += render(block);
  }
  // Nothing is told apart from an empty text, so that a record without such blocks shows nothing.
  if (text.empty()) return std::nullopt;
  return text;
}

/// The text of an assistant message that did not stream in: one that the CLI made itself, such as the account of an
/// error of the API. A message of the model's own that is marked with an error has streamed in all the same.
std::string render_unstreamed_text(Field record) {
  const Field message = record["message"];
  const bool from_api_error = record["is_api_error_message"].is_true();
  // Either mark is enough. Any other message has streamed in already and would appear twice.
  if (!from_api_error && message["model"].text() != kSyntheticModel) return "";
  // Text that the CLI made without reporting an error keeps the normal colour. An `error` alone
  // does not bring a message this far.
  const bool is_error = from_api_error || !record["error"].text().empty();
  std::string text;
  for (const Field block : message["content"].elements()) {
    if (block["type"].text() != "text" || trim(block["text"].text()).empty()) continue;
    const std::string shown = with_line_ends(trim(block["text"].text()));
    text += concat("\r\n", is_error ? red(shown) : shown, "\r\n");
  }
  return text;
}

std::optional<std::string> render_assistant(Field record) {
  // The CLI's own text comes before the tool calls, whatever their order in the message.
  std::string text = render_unstreamed_text(record) + render_blocks(record, "tool_use", render_tool_call).value_or("");
  if (text.empty()) return std::nullopt;
  return text;
}

/// A failed run ends with `is_error`, also under the subtype "success", and says why in `result` or `errors`.
std::string render_failure(Field record) {
  const std::string_view subtype = record["subtype"].text();
  // The subtype is named only where it explains something; "success" would contradict the
  // headline.
  std::string text = concat("\r\n\x1b[1;31m✖ Finalizado com erro",
                            subtype.empty() || subtype == "success" ? "" : concat(" (", subtype, ")"), ".\x1b[0m\r\n");
  std::vector<std::string_view> reasons;
  if (record["result"].is_text()) reasons.push_back(record["result"].text());
  // An entry that is not a string reads as empty and is dropped by the check for blanks below.
  for (const Field error : record["errors"].elements()) reasons.push_back(error.text());
  for (const std::string_view reason : reasons) {
    // Further lines of a reason are indented by two blanks to stand under its first.
    if (!trim(reason).empty()) text += concat("  ", red(replace_all(trim(reason), "\n", "\r\n  ")), "\r\n");
  }
  return text;
}

std::optional<std::string> render_result(Field record) {
  const std::string_view subtype = record["subtype"].text();
  // Asked before the subtype is compared with "success", because a failed run may carry that
  // subtype too.
  if (record["is_error"].is_true() || (!subtype.empty() && subtype != "success")) return render_failure(record);
  if (subtype == "success") return std::string(kFinished);
  return std::nullopt;
}

/// The CLI waits before it asks the API again, for minutes while the API cannot be reached.
std::string render_api_retry(Field record) {
  const std::string_view error = record["error"].text();
  const Field status = record["error_status"];
  std::string cause(error.empty() ? "erro desconhecido" : error);
  // A status that is missing or null reads as 0 and is left out; with 503 the cause ends in ",
  // HTTP 503".
  if (status.count() > 0) cause += concat(", HTTP ", std::to_string(status.count()));
  return concat("\x1b[33m↻ Falha na API (", cause, "): nova tentativa ", std::to_string(record["attempt"].count()),
                " de ", std::to_string(record["max_retries"].count()), " em ",
                std::to_string(record["retry_delay_ms"].count()), " ms\x1b[0m\r\n");
}

std::optional<std::string> render_stream_event(Field event) {
  const std::string_view type = event["type"].text();
  // Other kinds of delta are not shown. The text is not trimmed, since a blank at the edge of a
  // delta may be the one between two words.
  if (const Field delta = event["delta"];
      type == "content_block_delta" && delta["type"].text() == "text_delta" && delta["text"].is_text()) {
    return with_line_ends(delta["text"].text());
  }
  // The start of the block is announced once; the thinking that follows in its deltas stays
  // hidden.
  if (type == "content_block_start" && event["content_block"]["type"].text() == "thinking") {
    return std::string(kThinking);
  }
  return std::nullopt;
}

// A type that is not known here answers nothing, so new kinds of record stay silent instead of
// appearing as raw JSON.
std::optional<std::string> text_of(Field record) {
  const std::string_view type = record["type"].text();
  if (type == "stream_event") return render_stream_event(record["event"]);
  if (type == "user") return render_blocks(record, "tool_result", render_tool_result);
  if (type == "assistant") return render_assistant(record);
  if (type == "result") return render_result(record);
  const std::string_view subtype = record["subtype"].text();
  if (type == "system" && subtype == "status" && record["status"].text() == "running_tool") {
    return std::string(kRunningTool);
  }
  if (type == "system" && subtype == "api_retry") return render_api_retry(record);
  return std::nullopt;
}

std::optional<Usage> usage_of(Field record) {
  // A streamed count is given the cost 0; a cost is read only from the record itself, below. An
  // event without tokens falls through to that reading.
  if (record["type"].text() == "stream_event" && record["event"]["type"].text() == "message_delta") {
    if (const auto usage = read_usage(record["event"]["usage"], 0)) return usage;
  }
  return read_usage(record["usage"], record["total_cost_usd"].number());
}

}  // namespace

RenderedLine render_stream_json_line(std::string_view line) {
  line = trim(line);
  // Dropped before parsing, so a line with the marker is not shown even if it is not JSON.
  if (line.empty() || contains(line, agents::kUnrecognizedModelMarker)) return {};
  // A record lives only while it is rendered: its memory comes from the stack, and from the heap only beyond that.
  alignas(std::max_align_t) unsigned char memory[16384];
  // `memory`, `resource` and `parsed` each depend on the one before, and are destroyed in the
  // reverse order. Changing the order would leave the value with memory that is already gone.
  json::monotonic_resource resource(memory, sizeof memory);
  json::value parsed(&resource);
  // What is not JSON is shown as it came, so that plain messages among the records are not lost.
  if (!try_parse_json(line, parsed, &resource)) return {.text = concat(line, "\r\n")};
  const Field record(&parsed);
  // The renderers build strings of their own, so the answer holds no view into the record that
  // ends with this call.
  return {.usage = usage_of(record), .text = text_of(record)};
}

}  // namespace velmora::tasks
