#include "tasks/redaction.hpp"

#include <gtest/gtest.h>

#include "base/text.hpp"

namespace velmora::tasks {
namespace {

const std::string kRedacted = "[REDACTED_SECRET]";

std::string token(const std::string& prefix, std::size_t body_bytes) { return prefix + std::string(body_bytes, 'x'); }

TEST(Redaction, EachFormatHasItsShortestBody) {
  const std::pair<std::string, std::size_t> shortest[] = {
      {"sk-ant-", 16},  // caught from there on as a generic key
      {"sk-", 20},        {"ghp_", 15}, {"github_pat_", 20}, {"Bearer eyJ", 20}, {"sb_publishable_", 15},
      {"sb_secret_", 15}, {"eyJ", 25},
  };
  for (const auto& [prefix, bytes] : shortest) {
    EXPECT_EQ(redact_secrets(token(prefix, bytes)), kRedacted) << prefix;
    EXPECT_EQ(redact_secrets(token(prefix, bytes - 1)), token(prefix, bytes - 1));
  }
  EXPECT_EQ(redact_secrets("ghp_çççççççç"), kRedacted) << "the length is counted in bytes";
}

TEST(Redaction, ReplacesExactlyTheToken) {
  const std::string secret = token("sk-", 10) + "._/+=:([{é" + token("-", 10);
  for (const char* text : {"KEY=@", R"({"key":"@"})", "?k=@&next=1", "<@>", "a/@\u00a0b", "@ @\r\n@", "sk- short-@",
                           "\x1b[1;32m@ in colour"}) {
    EXPECT_EQ(redact_secrets(replace_all(text, "@", secret)), replace_all(text, "@", kRedacted));
  }
}

TEST(Redaction, LeavesWhatOnlyContainsAPrefix) {
  for (const std::string& text : {token("task-", 30), token("ésk-", 30), token("_ghp_", 30), token("9eyJ", 30),
                                  token("[0msk-", 30), token("Bearer ", 30)}) {
    EXPECT_EQ(redact_secrets(text), text);
  }
}

TEST(Redaction, KnowsEveryPlaceWhereACutWouldSplitASecret) {
  for (const std::string& secret : {token("sk-ant-", 30), token("github_pat_", 30), token("Bearer eyJ", 30)}) {
    for (std::size_t cut = 1; cut < secret.size(); ++cut) {
      EXPECT_TRUE(may_end_inside_secret("key=" + secret.substr(0, cut))) << secret.substr(0, cut);
    }
    EXPECT_FALSE(may_end_inside_secret(secret + "\r\n"));
  }
  EXPECT_FALSE(may_end_inside_secret("all tests"));
  EXPECT_FALSE(may_end_inside_secret("branch task-12"));
}

}  // namespace
}  // namespace velmora::tasks
