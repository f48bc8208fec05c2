/*
 * Checks the two pure functions of the download code, the offered file name and the JSON for the
 * page, without WebKit or a dialog.
 */
#include "shell/downloads.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/json.hpp"

namespace velmora::shell {
namespace {

TEST(Downloads, OffersTheLastComponentOfTheSuggestedName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"velmora-squads-1.json", "velmora-squads-1.json"},
      {"../../.bashrc", ".bashrc"},
      {"/etc/passwd", "passwd"},
      {"pasta/", "download"},
      {"..", "download"},
      {"", "download"},
  };
  // The suggested name is printed on failure, to show which row of the table broke.
  for (const auto& [suggested, offered] : cases) EXPECT_EQ(file_name_to_offer(suggested), offered) << suggested;
}

TEST(Downloads, TellsThePageOnlyWhatEachOutcomeHas) {
  using Ending = DownloadOutcome::Ending;
  // Comparing the serialized text also fixes the order of the keys and proves that path and error
  // are absent, not merely empty, where they do not apply.
  EXPECT_EQ(to_json_text(to_payload({.name = "a.json", .status = Ending::saved, .path = "/tmp/a.json"})),
            R"({"name":"a.json","status":"saved","path":"/tmp/a.json"})");
  EXPECT_EQ(to_json_text(to_payload({.name = "a.json", .status = Ending::cancelled})),
            R"({"name":"a.json","status":"cancelled"})");
  EXPECT_EQ(to_json_text(to_payload({.name = "a.json", .status = Ending::failed, .error = "Permissão negada"})),
            R"({"name":"a.json","status":"failed","error":"Permissão negada"})");
}

}  // namespace
}  // namespace velmora::shell
