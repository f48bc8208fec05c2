// What only a process of its own can show: the first reading of the environment, and a start that fails.

#include <gtest/gtest.h>

#include <cstdio>

#include "runtime/child.hpp"
#include "runtime/spawn.hpp"
#include "support/sandbox.hpp"

namespace velmora {
namespace {

class FreshProcess : public test::Sandbox, public testing::Test {
 protected:
  std::string invoke(std::string command, std::string arguments = "{}") {
    const rt::Output output = rt::block_on(
        rt::run_command({.program = INVOKE_PROGRAM, .args = {path("data"), std::move(command), std::move(arguments)}}));
    return output.success() ? output.out : "error: " + output.err;
  }
};

TEST_F(FreshProcess, TakesASettingFromTheStoreThenTheEnvironmentThenTheDefault) {
  // Each call is a new process, so the variable is read afresh. XHIGH is not taken as it stands,
  // and the effort falls back to the default.
  set_env("VELMORA_EFFORT", "XHIGH");
  EXPECT_EQ(invoke("get_effort"), "\"high\"\n");
  EXPECT_EQ(invoke("get_permission_mode"), "\"bypassPermissions\"\n");

  // The blanks around the value are dropped, so " max " gives "max".
  set_env("VELMORA_EFFORT", " max ");
  set_env("VELMORA_PERMISSION_MODE", "acceptEdits");
  EXPECT_EQ(invoke("get_effort"), "\"max\"\n");
  EXPECT_EQ(invoke("get_permission_mode"), "\"acceptEdits\"\n");

  // The stored "plan" now wins over acceptEdits, which is still in the environment.
  invoke("set_permission_mode", R"({"mode": "plan"})");
  EXPECT_EQ(invoke("get_permission_mode"), "\"plan\"\n");
  EXPECT_EQ(invoke("Get_effort"), "error: Command Get_effort not found\n");
}

TEST_F(FreshProcess, SaysWhyTheDataDirectoryOrTheDatabaseCannotBeUsed) {
  // A plain file in the directory's place gives EEXIST, error 17, before any database is opened.
  write("data", "a file where the directory should be");
  EXPECT_EQ(invoke("get_effort"), "error: O Velmora KRO não pode ser iniciado: a pasta de dados '" + path("data") +
                                      "' não pôde ser travada para este processo (File exists (os error 17)).\n");

  std::remove(path("data").c_str());
  // The directory can be locked this time, so the start gets as far as SQLite, which rejects a
  // file without its header.
  write("data/velmora.db", std::string(512, 'x'));
  EXPECT_EQ(invoke("get_effort"), "error: Falha ao inicializar o banco de dados: file is not a database\n");
}

}  // namespace
}  // namespace velmora
