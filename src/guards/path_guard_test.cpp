/*
 * Pins down which paths the guard refuses, with which exact message, and what it answers for the
 * ones it accepts. The cases run against real files and links made in a sandbox, because
 * resolution depends on what exists on disk. Refusals are compared by their full text, so a case
 * also proves which check fired first.
 */
#include "guards/path_guard.hpp"

#include <gtest/gtest.h>

#include "base/text.hpp"
#include "support/sandbox.hpp"

namespace velmora::guards {
namespace {

using namespace std::string_literals;

// Repeats the guard's wording on purpose: a changed message there has to be changed here too.
const std::string kSensitive = "Acesso negado: arquivos sensíveis de credenciais, chaves ou shell protegidos";
const std::string kReserved = "Acesso negado: nome de arquivo reservado do sistema";

std::string protected_prefix(const std::string& prefix) {
  return "Acesso negado: diretório de sistema protegido '" + prefix + "'";
}

// The sandbox base supplies home(), link(), write(), make_directory() and set_env() to the tests.
class PathGuard : public test::Sandbox, public testing::Test {};

TEST_F(PathGuard, RefusesWhatAPathSaysAndWhatItResolvesTo) {
  // The s suffix keeps the null byte, which a plain C string would lose, and that case shows the
  // null check winning over the "/etc" prefix. "/etc/.." followed by the home folder is refused
  // only for what it says, and the "to-etc" link only for where it leads.
  const std::pair<std::string, std::string> cases[] = {
      {"/etc/\0"s, "Caminho inválido: contém byte nulo"},
      {"  /etc/passwd ", protected_prefix("/etc")},
      {"/devel/app", protected_prefix("/dev")},
      {"/procedures", protected_prefix("/proc")},
      {"/private/var/root/x", protected_prefix("/private/var/root")},
      {"/etc/.." + home(), protected_prefix("/etc")},
      {"/dev/../etc", protected_prefix("/etc")},
      {"\\sys\\x", protected_prefix("/sys")},
      {link("to-etc", "/etc") + "/not-there-yet", protected_prefix("/etc")},
      {"~/.ssh/id_rsa", kSensitive},
      {"/p/.git/config", kSensitive},
      {"/p/.env.production", kSensitive},
      {".env", kSensitive},
      {"/certs/server.pem", kSensitive},
      {link("innocent", write("home/.netrc", "")), kSensitive},
      {"C:\\work\\con.txt", kReserved},
      {"/home/u/Aux/notes.txt", kReserved},
      {"/srv/lpt9.tar.gz", kReserved},
  };
  for (const auto& refused : cases) {
    EXPECT_EQ(test::error_of([&] { validate_path(refused.first); }), refused.second) << refused.first;
  }
}

/// One path for every entry of the guard's lists, each holding nothing else that the guard refuses.
TEST_F(PathGuard, EveryEntryOfTheListsIsRefusedOnItsOwn) {
  // The lists are copied out rather than shared with the guard, so removing an entry there fails
  // here. A new entry needs its own path in this test.
  for (const char* prefix :
       {"/etc", "/proc", "/sys", "/dev", "/var/root", "/System", "/Library", "/private/etc", "/private/var/root"}) {
    EXPECT_EQ(test::error_of([&] { validate_path(std::string(prefix) + "/x"); }), protected_prefix(prefix)) << prefix;
  }
  const char* sensitive[] = {
      // credentials and keys below a folder
      "/p/.ssh/config", "/p/.aws/credentials", "/p/.gnupg/pubring.kbx", "/p/.npmrc", "/p/.claude.json", "/p/.mcp.json",
      "/p/.docker/config.json", "/p/.kube/config", "/p/.config/gh/hosts.yml", "/p/.credentials/x", "/p/.token",
      "/p/.env.local", "/p/.git/hooks/pre-commit", "/p/.git/config",
      "/p/.config/gcloud/application_default_credentials.json",
      // shell start-up files and histories
      "/p/.bashrc", "/p/.zshrc", "/p/.zprofile", "/p/.bash_profile", "/p/.bash_history", "/p/.zsh_history",
      "/p/.sh_history", "/p/.local/share/fish/fish_history",
      // database clients' histories
      "/p/.psql_history", "/p/.mysql_history", "/p/.sqlite_history", "/p/.rediscli_history", "/p/.dbshell",
      // tokens of code hosts, registries, databases and secret stores
      "/p/.gitconfig", "/p/.git-credentials", "/p/.netrc", "/p/.pgpass", "/p/.pypirc", "/p/.vault-token",
      // keys
      "/p/id_rsa", "/p/id_ed25519", "/p/.env", "/p/server.pem", "/p/server.key", "/p/client.p12", "/p/client.pfx"};
  for (const char* path : sensitive) {
    EXPECT_EQ(test::error_of([&] { validate_path(path); }), kSensitive) << path;
  }
  // The numbered ports are tried at both ends of their range, 1 and 9, and with an extension that
  // the guard must ignore.
  for (const char* name : {"con", "prn", "aux", "nul", "com1", "com9", "lpt1", "lpt9"}) {
    EXPECT_EQ(test::error_of([&] { validate_path(concat("/p/", name, ".txt")); }), kReserved) << name;
  }
}

TEST_F(PathGuard, AnswersTheResolvedPath) {
  const std::string real = make_directory("real");
  const std::string alias = link("alias", real);
  // Covers a link to an existing folder, a new file below that link, and a file whose folder is
  // missing too, which comes back as written. A blank path is trimmed to an empty one and accepted
  // here; validate_agent_folder() is what refuses it.
  const std::pair<std::string, std::string> cases[] = {
      {alias + "/", real},
      {alias + "/new.txt", real + "/new.txt"},
      {alias + "/missing/new.txt", alias + "/missing/new.txt"},
      {" ~ ", home()},
      {"~\\new", home() + "/new"},
      {"~user/x", "~user/x"},
      {"  ", ""},
  };
  for (const auto& [given, resolved] : cases) EXPECT_EQ(validate_path(given), resolved) << given;
  // Near misses that must pass unchanged: letter case counts for folders and endings, "console"
  // only begins like "con", "com0" and "com10" fall outside the numbered ports, and ".con" has
  // nothing before its dot.
  for (const char* harmless :
       {"/Etc/x", "/p/.envrc", "/p/SERVER.PEM", "/p/console.log", "/p/com0", "/p/com10", "/p/.con"}) {
    EXPECT_EQ(validate_path(harmless), harmless);
  }
}

TEST_F(PathGuard, TheTildeFallsBackToTheUserProfileAndThenStays) {
  set_env("HOME", std::nullopt);
  // Must run before USERPROFILE is set, and relies on it being unset: with neither variable there
  // is no home directory, so the tilde stays.
  EXPECT_EQ(expand_tilde("~/project"), "~/project");
  set_env("USERPROFILE", "/users/u");
  EXPECT_EQ(expand_tilde("~/project"), "/users/u/project");
}

TEST_F(PathGuard, AnAgentsFolderMustBeAbsoluteAndNotTheRoot) {
  // The first three fail for not being absolute, the last two for having no parent once resolved.
  for (const std::string& folder : {""s, "."s, "project"s, "/"s, link("to-root", "/")}) {
    EXPECT_THROW(validate_agent_folder(folder), Error) << folder;
  }
  // "~" is not absolute as typed, so this passes only because the tilde is expanded before that
  // test.
  EXPECT_EQ(validate_agent_folder("~"), home());
}

}  // namespace
}  // namespace velmora::guards
