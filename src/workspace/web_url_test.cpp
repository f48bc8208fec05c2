/*
 * Runs one table of addresses through two parsers. `check_web_url` must give the exact outcome of
 * each group, and Node.js, where the build has it, must accept the same addresses. An address
 * added to the table is therefore covered by both tests.
 */
#include "workspace/web_url.hpp"

#include <gtest/gtest.h>

#include "runtime/child.hpp"
#include "runtime/spawn.hpp"
#include "support/sandbox.hpp"

namespace velmora::workspace {
namespace {

// The text `test::error_of` returns when nothing was thrown.
constexpr std::string_view kAccepted = "<no error>";

struct Group {
  std::string_view outcome;
  /// What follows "https://".
  std::vector<std::string> addresses;
};

// In "u:p/@a" the slash ends the authority, so "p" is taken for a port. The last part of an IPv4
// address fills the bytes left: in "1.2.65535" that is two, and 65536 no longer fits.
// 18446744073709551617 is 2^64 + 1, which would pass as 1 if it wrapped round.
const Group kGroups[] = {
    // Around the host, nothing can be wrong.
    {kAccepted, {"example.com", "a/ b<>%zz?%#%", "a?b:c", "a#b:c", "a\\b:c", "/\\/a", "a/@", "u:p@a", "u@v:%@a", "@a"}},
    {"empty host", {"", "///", "?q", "#f", ":80", "u:p@", "u@/a", "u@:80", "\u00AD"}},

    {kAccepted, {"a:", "a:0", "a:65535/", "a:0000000000000000000000080"}},
    {"invalid port number",
     {"a:65536", "a:99999999999999999999999", "a:-1", "a:+1", "a:8o", "a: 80", "a:1:2", "u:p/@a"}},

    {kAccepted,
     {"EXAMPLE.com.", ".", "a..b", "-a-.b", "ab--c", "a_b!$&'()*+,;=~{}\"`", "%41%2e%62", "1.2.3.4a", "a.0xg"}},
    {kAccepted, {std::string(300, 'a')}},
    {"invalid domain character",
     {"a b", "a<b", "a>b", "a^b", "a|b", "a]", "a%", "a%4", "a%zz", "a%2Fb", "a%25", "a%00"}},
    {"invalid domain character", {"a%7F", "a／b", "a\u00A0b"}},

    {kAccepted, {"ação.com.br", "faß.de", "例え。テスト", "xn--bcher-kva.de", "b%C3%BCcher.de", "💩.la", "אב.com"}},
    {"invalid international domain name", {"a%FF", "\uFFFD", "xn--a.com", "a\u200Db", "\u0301a", "אa.com"}},

    {kAccepted,
     {"127.0.0.1:5173", "1.2.3.4.", "127.1", "1.2.65535", "4294967295", "0X7F.0x.0377.0", "１２７.０.０.１"}},
    {"invalid IPv4 address", {"256.0.0.1", "1.2.3.256", "1.2.65536", "4294967296", "1.2.3.4.5", "1..2", "08", "a.1"}},
    {"invalid IPv4 address",
     {"a.0x1F", "a.1.", "0x100000000", "18446744073709551617", "a.0xfffffffffffffffff", "２５６.1"}},

    {kAccepted, {"[::]", "[::1]:80", "u:p@[A:b::1]/", "[1:2:3:4:5:6:7:8]", "[1:2:3:4:5:6:7::]", "[::ffff:1.2.3.4]"}},
    {"invalid IPv6 address",
     {"[", "[]", "[::1", "[::1]a", "[:1]", "[1::2::3]", "[1:2:3:4:5:6:7]", "[1::2:3:4:5:6:7:8]"}},
    {"invalid IPv6 address", {"[00001::]", "[::1%25eth0]", "[1.2.3.4]", "[::1.2.3]", "[::1.2.3.04]", "[::1.2.3.256]"}},
};

TEST(WebUrl, RefusesABadHostOrPortWithTheReason) {
  for (const Group& group : kGroups) {
    for (const std::string& address : group.addresses) {
      EXPECT_EQ(test::error_of([&] { check_web_url("https://" + address); }), group.outcome) << address;
    }
  }
}

TEST(WebUrl, NodeAgreesWithTheTable) {
  if (std::string_view(NODE_PROGRAM).empty()) GTEST_SKIP() << "this build was configured without Node.js";
  // After "-e" there is no script path in `process.argv`, so the addresses start at index 1. The
  // address is printed as given, not as normalised, to stay comparable with the table.
  constexpr char kPrintParsable[] =
      "for (const url of process.argv.slice(1)) try { new URL(url); console.log(url) } catch {}";

  rt::Command node{.program = NODE_PROGRAM, .args = {"-e", kPrintParsable}};
  std::string accepted;
  for (const Group& group : kGroups) {
    for (const std::string& address : group.addresses) {
      node.args.push_back("https://" + address);
      // Collected in the order of the arguments, which is the order Node.js prints in, so one
      // comparison finds wrongly accepted and wrongly refused addresses alike.
      if (group.outcome == kAccepted) accepted += node.args.back() + "\n";
    }
  }
  const rt::Output output = rt::block_on(rt::run_command(node));
  // Stops here on failure, because the output of a failed run says nothing about the table.
  ASSERT_TRUE(output.success()) << output.run_error.value_or(output.err);
  EXPECT_EQ(output.out, accepted);
}

}  // namespace
}  // namespace velmora::workspace
