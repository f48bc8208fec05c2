/*
 * Feeds single records to render_stream_json_line and compares the pane text, byte for byte with
 * its colour codes and CR LF ends, and the usage it answers. Small builders wrap an event, a
 * message, a tool result or a tool call in the JSON around it, so that a test spells out only the
 * part it is about. The tests hand tables of cases to one checker, and no case depends on the one
 * before it.
 */
#include "tasks/stream_json.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "base/json.hpp"

namespace velmora::tasks {
namespace {

// Members left out of the braces become empty optionals, so a case of only a line expects neither
// text nor usage. Text given as "" is another expectation: an answer that holds no characters.
struct Case {
  std::string line;
  std::optional<std::string> text;
  std::optional<Usage> usage;
};

// Goes on after a mismatch and prints the record, since the reported source line is the same for
// all cases of a table.
void expect_rendered(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const RenderedLine rendered = render_stream_json_line(c.line);
    EXPECT_EQ(rendered.text, c.text) << c.line;
    EXPECT_EQ(rendered.usage, c.usage) << c.line;
  }
}

std::string event(const std::string& object) { return R"({"type":"stream_event","event":)" + object + "}"; }

// `blocks` is pasted between the brackets as it stands, so it must be valid JSON, with commas
// between several blocks.
std::string message(const std::string& type, const std::string& blocks) {
  return R"({"type":")" + type + R"(","message":{"content":[)" + blocks + "]}}";
}

// The content is serialised, not pasted, so line breaks and quotes in it arrive escaped.
std::string tool_result(const std::string& content, bool is_error = false) {
  return message("user", to_json_text({{"type", "tool_result"}, {"content", content}, {"is_error", is_error}}));
}

std::string tool_call(const char* name, const json::object& input) {
  return message("assistant", to_json_text({{"type", "tool_use"}, {"name", name}, {"input", input}}));
}

// Text after a complete object makes the line plain text, while a bare number or array is valid
// JSON and shows nothing. The content beside a `message` is not used in its place.
TEST(StreamJson, ShowsPlainTextAndNothingOfUnknownRecords) {
  expect_rendered({
      {"  plain text \r", "plain text\r\n"},
      {R"({"type":"result"} trailing)", "{\"type\":\"result\"} trailing\r\n"},
      {" \t"},
      {"warning [claude-code:unrecognized_model] x"},
      {"42"},
      {"[1,2]"},
      {R"({"type":7})"},
      {R"({"type":"system","subtype":"init"})"},
      {R"({"type":"assistant","message":{"content":"text"},"content":[{"type":"tool_use"}]})"},
      {message("assistant", R"({"type":"text","text":"already streamed"},7)")},
  });
}

TEST(StreamJson, ShowsProgressAndReportsUsage) {
  // The four counts add up to the 1550 tokens expected below. The string also closes the record,
  // so it has to come last.
  const std::string usage = R"("usage":{"input_tokens":100,"output_tokens":50,"cache_creation_input_tokens":400,)"
                            R"("cache_read_input_tokens":1000},"total_cost_usd":0.25})";
  // A cost without a usable token count reports no usage: -4, 1.5 and "9" are all passed over. The
  // largest 64-bit count plus 9 stays at the maximum, where plain addition would wrap to 8.
  expect_rendered({
      {R"({"type":"result","subtype":"success","is_error":false,)" + usage,
       "\r\n\x1b[1;32m✔ Finalizado com sucesso.\x1b[0m\r\n", Usage{1550, 0.25}},
      {R"({"type":"result","total_cost_usd":3})"},
      {R"({"usage":{"input_tokens":-4,"output_tokens":1.5,"cache_read_input_tokens":"9"},"total_cost_usd":3})"},
      {R"({"usage":{"input_tokens":18446744073709551615,"output_tokens":9},"total_cost_usd":3})",
       {},
       Usage{std::numeric_limits<std::uint64_t>::max(), 3}},
      {event(R"({"type":"message_delta","usage":{"output_tokens":7}})"), {}, Usage{7, 0}},
      {event(R"({"type":"content_block_delta","delta":{"type":"text_delta","text":" a\nb"}})"), " a\r\nb"},
      {event(R"({"type":"content_block_delta","delta":{"type":"text_delta","text":""}})"), ""},
      {event(R"({"type":"content_block_delta","delta":{"type":"thinking_delta","text":"hm"}})")},
      {event(R"({"type":"content_block_start","content_block":{"type":"thinking"}})"),
       "\r\n\x1b[90m\x1b[3m💭 [Raciocinando...]\x1b[0m\r\n"},
      {R"({"type":"system","subtype":"status","status":"running_tool"})", "\x1b[90m⏳ [Executando...]\x1b[0m\r\n"},
  });
}

TEST(StreamJson, ShowsAFailedRunAsFailedWithItsReasons) {
  const std::string failed = "\r\n\x1b[1;31m✖ Finalizado com erro.\x1b[0m\r\n";
  const auto reason = [](const std::string& text) { return "  \x1b[31m" + text + "\x1b[0m\r\n"; };
  // Either `is_error` or an error subtype marks the failure; with neither, nothing is shown. The
  // `result` text comes before the `errors`, entries that are blank or not strings are dropped,
  // and later lines of a reason are indented. Usage that is all zeros counts as none.
  expect_rendered({
      // The CLI ends a run that the API refused under the subtype "success".
      {R"({"type":"result","subtype":"success","is_error":true,"result":"Not logged in · Please run /login",)"
       R"("usage":{"input_tokens":0,"output_tokens":0},"total_cost_usd":0})",
       failed + reason("Not logged in · Please run /login")},
      {R"j({"type":"result","subtype":"error_max_turns","is_error":true,"errors":["Reached maximum turns (3)"]})j",
       "\r\n\x1b[1;31m✖ Finalizado com erro (error_max_turns).\x1b[0m\r\n" + reason("Reached maximum turns (3)")},
      {R"({"type":"result","subtype":"error_during_execution","errors":["a\nb", 7, " "],"result":" c "})",
       "\r\n\x1b[1;31m✖ Finalizado com erro (error_during_execution).\x1b[0m\r\n" + reason("c") + reason("a\r\n  b")},
      {R"({"type":"result","is_error":true})", failed},
      {R"({"type":"result"})"},
  });
}

TEST(StreamJson, ShowsTheTextOfAnAnswerThatDidNotStreamIn) {
  // `fields` stands in front of "message", so it must be empty or end in a comma.
  const auto assistant = [](const std::string& fields, const std::string& model = "claude-sonnet-4") {
    return R"({"type":"assistant",)" + fields + R"("message":{"model":")" + model +
           R"(","content":[{"type":"text","text":" API Error:\nrefused "},{"type":"text","text":" "},)"
           R"({"type":"tool_use","name":"Read","input":{"file_path":"a"}}]}})";
  };
  const std::string read = "\r\n\x1b[38;5;75m● \x1b[1;37mRead\x1b[0m \x1b[90ma\x1b[0m\r\n";
  const std::string red = "\r\n\x1b[31mAPI Error:\r\nrefused\x1b[0m\r\n";
  // The text is red under `is_api_error_message`, or when the synthetic model comes with an
  // `error`; the synthetic model alone shows it plain. The blank second block adds nothing, and
  // the tool call appears in every case.
  expect_rendered({
      {assistant(R"("error":"authentication_failed","is_api_error_message":true,)", "<synthetic>"), red + read},
      {assistant(R"("is_api_error_message":true,)"), red + read},
      {assistant(R"("error":"unknown",)", "<synthetic>"), red + read},
      {assistant("", "<synthetic>"), "\r\nAPI Error:\r\nrefused\r\n" + read},
      // Streamed text has been shown already, also that of an answer that the output limit cut short.
      {assistant(R"("error":"max_output_tokens",)"), read},
      {assistant(""), read},
  });
}

TEST(StreamJson, ShowsEachRetryOfTheApi) {
  // A null status leaves out the HTTP part. Missing numbers read as 0, and only a missing `error`
  // gets the Portuguese fallback, as "unknown" is shown as it came.
  expect_rendered({
      {R"({"type":"system","subtype":"api_retry","attempt":2,"max_retries":10,"retry_delay_ms":1168,)"
       R"("error_status":401,"error":"authentication_failed"})",
       "\x1b[33m↻ Falha na API (authentication_failed, HTTP 401): nova tentativa 2 de 10 em 1168 ms\x1b[0m\r\n"},
      {R"({"type":"system","subtype":"api_retry","attempt":1,"max_retries":10,"retry_delay_ms":566,)"
       R"("error_status":null,"error":"unknown"})",
       "\x1b[33m↻ Falha na API (unknown): nova tentativa 1 de 10 em 566 ms\x1b[0m\r\n"},
      {R"({"type":"system","subtype":"api_retry"})",
       "\x1b[33m↻ Falha na API (erro desconhecido): nova tentativa 0 de 0 em 0 ms\x1b[0m\r\n"},
  });
}

TEST(StreamJson, SummarisesToolResults) {
  const std::string done = "  \x1b[32m✔\x1b[0m \x1b[90mConcluído\x1b[0m\r\n";
  const std::string two_lines = "  \x1b[90m⎿  Concluído (2 linhas)\x1b[0m\r\n";
  // One line of up to 120 characters is quoted, not counting the line break at its end; 121 give
  // only the tick. Text pieces are joined as lines, skipping the one that is a number. An error
  // shows four lines, so six leave "+2", and `is_error` as the string "true" is no error.
  expect_rendered({
      {tool_result(" \n"), done},
      {tool_result("(Bash completed with no output)"), done},
      {tool_result(std::string(120, 'x') + "\n"), "  \x1b[90m⎿  " + std::string(120, 'x') + "\x1b[0m\r\n"},
      {tool_result(std::string(121, 'x')), done},
      {tool_result("a\nb"), two_lines},
      {R"({"type":"user","content":[{"type":"tool_result","content":[{"text":"a"},{"text":1},{"text":"b"}]},)"
       R"({"type":"tool_result","is_error":"true"}]})",
       two_lines + done},
      {tool_result("1\n2\n3\n4", true), "  \x1b[31m⎿  Erro: 1\r\n  2\r\n  3\r\n  4\x1b[0m\r\n"},
      {tool_result("1\n2\n3\n4\n5\n6", true),
       "  \x1b[31m⎿  Erro: 1\r\n  2\r\n  3\r\n  4\r\n\x1b[90m  (... +2 linhas de erro)\x1b[0m\x1b[0m\r\n"},
  });
}

TEST(StreamJson, NamesToolCalls) {
  // Missing input still prints the empty grey detail, whereas a name that is not a string becomes
  // "tool" with no detail at all. For Glob, `pattern` wins over `query`.
  expect_rendered({
      {tool_call("Write", {{"file_path", "a.c"}}), "\r\n\x1b[38;5;76m● \x1b[1;37mWrite\x1b[0m \x1b[90ma.c\x1b[0m\r\n"},
      {tool_call("Edit", {{"file_path", "a.c"}}), "\r\n\x1b[38;5;214m● \x1b[1;37mEdit\x1b[0m \x1b[90ma.c\x1b[0m\r\n"},
      {tool_call("Read", {}), "\r\n\x1b[38;5;75m● \x1b[1;37mRead\x1b[0m \x1b[90m\x1b[0m\r\n"},
      {tool_call("Grep", {{"query", "q"}}), "\r\n\x1b[38;5;141m● \x1b[1;37mGrep\x1b[0m \x1b[90mq\x1b[0m\r\n"},
      {tool_call("Glob", {{"query", "q"}, {"pattern", "*"}}),
       "\r\n\x1b[38;5;141m● \x1b[1;37mGlob\x1b[0m \x1b[90m*\x1b[0m\r\n"},
      {message("assistant", R"({"type":"tool_use","name":1})"), "\r\n\x1b[38;5;180m● \x1b[1;37mtool\x1b[0m\r\n"},
  });
}

TEST(StreamJson, CollapsesLongShellCommands) {
  const std::string bash = "\r\n\x1b[38;5;214m● \x1b[1;37mBash\x1b[0m ";
  const auto shown_as = [&](const std::string& command, const std::string& shown) {
    return Case{tool_call("Bash", {{"command", command}}), bash + "\x1b[33m$ " + shown + "\x1b[0m\r\n"};
  };
  // Three lines are shown whole, four collapse to the first, and a heredoc collapses already at
  // three. The first line is measured in bytes: 80 fit, but 76 + 2 for "ç" + 3 make 81, and the
  // cut falls before the "ç" so as not to split it.
  expect_rendered({
      {tool_call("Bash", {{"command", " ls "}, {"description", "List"}}),
       bash + "\x1b[90m# List\x1b[0m\r\n  \x1b[33m$ ls\x1b[0m\r\n"},
      shown_as("a\nb\nc", "a\r\n  $ b\r\n  $ c"),
      shown_as("cat << EOF > a.txt \nx\nEOF", "cat << EOF > a.txt ... [3 linhas colapsadas]"),
      shown_as(std::string(80, 'x') + "\n2\n3\n4", std::string(80, 'x') + " ... [4 linhas colapsadas]"),
      shown_as(std::string(76, 'x') + "çxxx\n2\n3\n4", std::string(76, 'x') + " ... [4 linhas colapsadas]"),
  });
}

}  // namespace
}  // namespace velmora::tasks
