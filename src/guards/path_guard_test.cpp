#include "guards/path_guard.hpp"

#include <gtest/gtest.h>

#include "support/sandbox.hpp"

namespace velmora::guards {
namespace {

using namespace std::string_literals;

const std::string kSensitive = "Acesso negado: arquivos sensíveis de credenciais, chaves ou shell protegidos";
const std::string kReserved = "Acesso negado: nome de arquivo reservado do sistema";

std::string protected_prefix(const std::string& prefix) {
  return "Acesso negado: diretório de sistema protegido '" + prefix + "'";
}

class PathGuard : public test::Sandbox, public testing::Test {};

TEST_F(PathGuard, RefusesWhatAPathSaysAndWhatItResolvesTo) {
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

TEST_F(PathGuard, AnswersTheResolvedPath) {
  const std::string real = make_directory("real");
  const std::string alias = link("alias", real);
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
  for (const char* harmless :
       {"/Etc/x", "/p/.envrc", "/p/SERVER.PEM", "/p/console.log", "/p/com0", "/p/com10", "/p/.con"}) {
    EXPECT_EQ(validate_path(harmless), harmless);
  }
}

TEST_F(PathGuard, TheTildeFallsBackToTheUserProfileAndThenStays) {
  set_env("HOME", std::nullopt);
  EXPECT_EQ(expand_tilde("~/project"), "~/project");
  set_env("USERPROFILE", "/users/u");
  EXPECT_EQ(expand_tilde("~/project"), "/users/u/project");
}

TEST_F(PathGuard, AnAgentsFolderMustBeAbsoluteAndNotTheRoot) {
  for (const std::string& folder : {""s, "."s, "project"s, "/"s, link("to-root", "/")}) {
    EXPECT_THROW(validate_agent_folder(folder), Error) << folder;
  }
  EXPECT_EQ(validate_agent_folder("~"), home());
}

}  // namespace
}  // namespace velmora::guards
