/*
 * Runs the commands that read and write a project's .mcp.json and compares the stored bytes, file
 * modes and refusal texts. The fixture creates a project folder below the sandbox's home
 * directory, and its helpers either run a command or turn its error into text. Tests about links
 * first put a symbolic link where the configuration belongs, then look at both ends of it after a
 * load or a save.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "base/files.hpp"
#include "base/text.hpp"
#include "support/test_app.hpp"

namespace velmora::workspace {
namespace {

namespace fs = std::filesystem;
using testing::StartsWith;

std::string home_refusal(std::string_view access) {
  return concat("Acesso negado: ", access, " de .mcp.json diretamente no diretório HOME do usuário não é permitida");
}

class McpConfig : public test::TestApp, public testing::Test {
 protected:
  void save(std::string_view config) { call("write_mcp_config", {{"folder", folder}, {"config", config}}); }
  std::string load() { return call_text("read_mcp_config", {{"folder", folder}}); }

  // A save that succeeds gives "<no error>" instead of failing here, so it is the caller's
  // comparison that catches it.
  std::string refusal_to_save(std::string_view config) {
    return test::error_of([&] { save(config); });
  }
  std::string refusal_to_load() {
    return test::error_of([&] { load(); });
  }

  // The old entry has to go first, since a link cannot be created over an existing name.
  // fs::remove deletes a link and not its target, and accepts a missing file, so this can be
  // called repeatedly in a loop.
  void link_config_to(const std::string& target) {
    fs::remove(file);
    sandbox.link(file, target);
  }

  // Declared before `file`, which is built from it. Lying directly below home, its parent is the
  // home directory, which the refusal tests rely on.
  const std::string folder = sandbox.make_directory("home/project");
  const std::string file = folder + "/.mcp.json";
};

TEST_F(McpConfig, TheTextIsStoredByteForByte) {
  // Parsing and printing again would change the first text: it has CRLF, a tab, the number 1.50
  // and "z" ahead of "mcpServers". Its "${B};" stands in `env`, where shell characters do not stop
  // a save.
  const std::string_view configs[] = {
      " {\"z\": 1.50,\r\n\t\"mcpServers\": {\"ação\": {\"command\": \"npx\", \"env\": {\"A\": \"${B};\"}}}}\n",
      R"({"mcpServers": {"a": {"command": "node", "args": "-e"}, "b": {"command": "node", "args": [1, ["-e"]]}}})",
      R"({"mcpServers": [{"command": "bash"}]})",
      "[]",
  };
  for (const std::string_view config : configs) {
    save(config);
    EXPECT_EQ(sandbox.read(file), config);
    EXPECT_EQ(load(), config);
  }
  // Several saves leave one entry in the folder, so no temporary or backup file stays behind.
  EXPECT_EQ(list_directory(folder).size(), 1U);
}

TEST_F(McpConfig, ANewFileIsPrivateAndAnOldOneKeepsItsMode) {
  save("{}");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms{0600});
  // 0640 differs from the 0600 of a new file, so a save that reset the mode would show.
  fs::permissions(file, fs::perms{0640});
  save("[]");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms{0640});
}

TEST_F(McpConfig, ARefusedTextLeavesTheFileAlone) {
  save("{}");
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"{\n,}", "Configuração MCP inválida (JSON malformado): syntax error at line 2 column 1"},
      {R"({"mcpServers": {"b": {}, "a": {"url": "http://localhost"}}})",
       "Servidor MCP 'a': comando não pode ser vazio"},
      {R"({"mcpServers": {"a": "npx"}})", "Servidor MCP 'a': comando não pode ser vazio"},
      {R"({"mcpServers": {"a": {"command": "npx", "args": [1, "<"]}}})", "Servidor MCP 'a': metacaractere"},
      // Of two equal keys the agent CLI obeys the last, so that is the one to check.
      {R"({"mcpServers": {"a": {"command": "npx", "command": "sh"}}})", "Servidor MCP 'a' utiliza"},
      {R"({"mcpServers": {}, "mcpServers": {"a": {"command": "npx"}, "a": {"command": "sh"}}})",
       "Servidor MCP 'a' utiliza"},
  };
  for (const auto& [config, reason] : cases) EXPECT_THAT(refusal_to_save(config), StartsWith(reason)) << config;
  // One load after the loop is enough: a text that had slipped through would have replaced "{}".
  EXPECT_EQ(load(), "{}");
}

TEST_F(McpConfig, RootLikeFoldersAndTheHomeDirectoryAreRefused) {
  const auto expect_refusals = [&](const std::string& refused, std::string_view read, std::string_view write) {
    EXPECT_EQ(refusal("read_mcp_config", {{"folder", refused}}), read) << refused;
    EXPECT_EQ(refusal("write_mcp_config", {{"folder", refused}, {"config", "{}"}}), write) << refused;
  };
  constexpr std::string_view kInvalid = "Acesso negado: pasta do workspace inválida";
  for (const char* refused : {"   ", ".", " / ", "\\"}) expect_refusals(refused, kInvalid, kInvalid);

  // Five spellings of one directory, so the comparison with home has to be made on the resolved
  // path, after trimming, tilde, ".." and links.
  const std::string homes[] = {sandbox.home(), "~", " ~/. ", folder + "/..", sandbox.link("alias", sandbox.home())};
  for (const std::string& home : homes) expect_refusals(home, home_refusal("leitura"), home_refusal("gravação"));

  constexpr std::string_view kProtected = "Acesso negado: diretório de sistema protegido '/proc'";
  expect_refusals("/proc", kProtected, kProtected);

  constexpr std::string_view kMissing = "No such file or directory (os error 2)";
  expect_refusals(sandbox.path("missing"), kMissing, kMissing);
}

TEST_F(McpConfig, ALinkedFileLendsTheNewOneNeitherItsPlaceNorItsMode) {
  const std::string shared = sandbox.write("team/servers.json", "[]");
  // Unlike 0600, so a mode taken over from the link's target would be noticed.
  fs::permissions(shared, fs::perms{0644});
  link_config_to(shared);
  save("{}");
  // The save puts a regular file in place of the link instead of writing through it.
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms{0600});
  EXPECT_EQ(sandbox.read("team/servers.json"), "[]");
  EXPECT_EQ(fs::status(shared).permissions(), fs::perms{0644});
}

TEST_F(McpConfig, ALinkIsNotFollowedToTheUsersSecrets) {
  link_config_to(sandbox.write("home/.mcp.json", "credentials"));
  EXPECT_EQ(refusal_to_load(), home_refusal("leitura"));
  // Saving is allowed here because it replaces the link and leaves the target as it was.
  save("{}");
  EXPECT_EQ(sandbox.read("home/.mcp.json"), "credentials");

  // Where the link leads decides, not the name it has in the project: even a file called .mcp.json
  // is refused inside .aws.
  for (const char* secret :
       {"home/.claude.json", "home/.aws/credentials", "home/.aws/.mcp.json", "home/.git-credentials", "home/.pgpass",
        "home/.pypirc", "home/.netrc", "home/.vault-token", "home/.docker/config.json", "home/.kube/config",
        "home/.config/gcloud/application_default_credentials.json", "home/.bash_history", "home/.psql_history"}) {
    link_config_to(sandbox.write(secret, "credentials"));
    EXPECT_THAT(refusal_to_load(), StartsWith("Acesso negado: arquivos sensíveis")) << secret;
  }
  // Links as such are readable, under any of these names, once they lead outside the user's
  // secrets.
  for (const char* shared : {"team/.mcp.json", "team/servers.json"}) {
    link_config_to(sandbox.write(shared, "[]"));
    EXPECT_EQ(load(), "[]") << shared;
  }
}

TEST_F(McpConfig, ServersKeptInTheEarlierFileAreOfferedUntilTheNextSaveWritesThemWhereTheCliReadsThem) {
  const std::string earlier = R"({"mcpServers": {"docs": {"command": "npx", "args": ["-y", "docs"]}}})";
  // There is no .mcp.json yet, so the load falls back to this file.
  sandbox.write("home/project/.claude.json", earlier);
  EXPECT_EQ(load(), earlier);

  save(earlier);
  EXPECT_EQ(sandbox.read(file), earlier);
  EXPECT_EQ(sandbox.read("home/project/.claude.json"), earlier);
  // An existing .mcp.json wins even without servers; otherwise servers the user had removed would
  // come back from the earlier file.
  save("{}");
  EXPECT_EQ(load(), "{}");
}

TEST_F(McpConfig, AnEarlierFileWithoutServersIsNoConfiguration) {
  constexpr std::string_view kMissing = "No such file or directory (os error 2)";
  for (const char* earlier : {R"({"mcpServers": {}})", R"({"mcpServers": []})", R"({"theme": "dark"})", "{", "[]"}) {
    sandbox.write("home/project/.claude.json", earlier);
    EXPECT_EQ(refusal_to_load(), kMissing) << earlier;
  }
  // Nor is it read through a link to the user's own, which holds the account.
  fs::remove(folder + "/.claude.json");
  // This file does have a server entry, so the refusal comes from the link's target and not from
  // an empty list.
  sandbox.link("home/project/.claude.json", sandbox.write("home/.claude.json", R"({"mcpServers": {"a": {}}})"));
  EXPECT_THAT(refusal_to_load(), StartsWith("Acesso negado: "));
}

}  // namespace
}  // namespace velmora::workspace
