/*
 * Checks the parsing of URI lists, the event's JSON and the automation hook, none of which needs a
 * window or a real drag.
 */
#include "shell/file_drop.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "base/json.hpp"

namespace velmora::shell {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Covers percent-encoded spaces and accents, both local forms of host, and names with quotes,
// shell characters or a line break, which must come through unchanged. The comment, the web
// address, the other host, the byte that is no UTF-8 and the plain words must vanish without
// disturbing the order.
TEST(FileDropTest, TakesTheLocalFilesOfAUriListInOrder) {
  const std::string list =
      "# a comment line\r\n"
      "file:///home/ana/meu%20projeto/a%C3%A7%C3%A3o.txt\r\n"
      "file://localhost/tmp/x\r\n"
      "https://example.com/page\r\n"
      "file://outra-maquina/etc/passwd\r\n"
      "file:///tmp/$(touch%20p)%27%22\r\n"
      "file:///tmp/linha%0Anova\r\n"
      "file:///tmp/%FF\r\n"
      "not an address\r\n";
  EXPECT_THAT(paths_of_uri_list(list),
              ElementsAre("/home/ana/meu projeto/ação.txt", "/tmp/x", "/tmp/$(touch p)'\"", "/tmp/linha\nnova"));
  EXPECT_THAT(paths_of_uri_list(""), IsEmpty());
  // The last line counts even without a line break at its end.
  EXPECT_THAT(paths_of_uri_list("file:///sem/fim/de/linha"), ElementsAre("/sem/fim/de/linha"));
}

TEST(FileDropTest, ThePayloadCarriesThePathsAndThePosition) {
  // JSON values are compared here, not text, so the order of the keys does not matter.
  EXPECT_EQ(drop_payload({.paths = {"/a b", "/c"}, .x = 300, .y = 41}),
            parse_json(R"({"type":"drop","paths":["/a b","/c"],"position":{"x":300,"y":41}})"));
}

TEST(FileDropTest, TheTestHookDropsWhatItsListNames) {
  std::vector<FileDrop> drops;
  const Component automation = automation_component([&](FileDrop drop) { drops.push_back(drop); });
  std::vector<ipc::Answer> answers;
  const auto answer = [&](const ipc::Answer& given) { answers.push_back(given); };
  // In the raw string, \r\n is a JSON escape that the parser turns into a real line break.
  automation.operations.at("drop")(parse_json(R"({"uris":"file:///a%20b\r\n","x":10.6,"y":"no"})"), answer);
  automation.operations.at("drop")(parse_json(R"({"uris":"https://only.web/"})"), answer);
  // Two calls give one drop but two answers: the web address yields no file, yet its call is still
  // resolved.
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_THAT(drops[0].paths, ElementsAre("/a b"));
  EXPECT_EQ(drops[0].x, 10);
  EXPECT_EQ(drops[0].y, 0);
  EXPECT_EQ(answers.size(), 2u);
}

}  // namespace
}  // namespace velmora::shell
