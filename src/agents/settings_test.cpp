/*
 * Checks the settings commands and the functions beneath them: what is accepted, what is stored
 * and what comes back after a restart. A restart makes the application load its settings from the
 * database again, which is how the stored form is tested. The prompt directives are tested by
 * direct calls, without a command.
 */
#include "agents/settings.hpp"

#include <gmock/gmock.h>

#include "db/database.hpp"
#include "support/test_app.hpp"

namespace velmora::agents {
namespace {

using testing::ElementsAre;

class Settings : public test::TestApp, public testing::Test {};

TEST_F(Settings, AreNormalisedStoredAndRestoredWhileARefusalChangesNothing) {
  // The escape is a no-break space, which trimming has to remove like an ordinary one.
  EXPECT_EQ(call("set_effort", {{"effort", " XHigh\u00A0"}}), "xhigh");
  EXPECT_EQ(call("set_permission_mode", {{"mode", " plan "}}), "plan");
  for (const char* effort : {"", "ultra", "x high"}) {
    EXPECT_EQ(refusal("set_effort", {{"effort", effort}}),
              "Nível de esforço inválido. Valores aceitos: low, medium, high, xhigh, max");
  }
  for (const char* mode : {"dontask", "BYPASSPERMISSIONS", ""}) {
    EXPECT_EQ(refusal("set_permission_mode", {{"mode", mode}}),
              "Modo de permissão inválido. Valores aceitos: manual, auto, prompt, dontAsk, plan, bypassPermissions, "
              "acceptEdits");
  }

  restart();
  EXPECT_EQ(call("get_effort"), "xhigh");
  EXPECT_EQ(call("get_permission_mode"), "plan");
}

TEST_F(Settings, ModesKeepAutoGraphifyWhenItIsLeftOut) {
  call("set_agent_modes", {{"caveman", true}, {"ponytail", false}, {"autoGraphify", true}});
  EXPECT_EQ(to_json_text(call("set_agent_modes", {{"caveman", false}, {"ponytail", true}})),
            R"({"caveman":false,"ponytail":true,"auto_graphify":true})");
  EXPECT_THAT(sql("SELECT * FROM app_settings ORDER BY key"),
              ElementsAre("mode_auto_graphify|true", "mode_caveman|false", "mode_ponytail|true"));
}

TEST_F(Settings, StartUpPassesOverStoredValuesThatAreNotExact) {
  // Only the last value is exact. "ultra" is no level, "PLAN" and "TRUE" differ in case and "true
  // " by a space, so those four settings come up with their defaults.
  sql("INSERT INTO app_settings VALUES ('effort', 'ultra'), ('permission_mode', 'PLAN'), ('mode_caveman', 'TRUE'), "
      "('mode_ponytail', 'true '), ('mode_auto_graphify', 'true')");
  restart();
  EXPECT_EQ(call("get_effort"), "high");
  EXPECT_EQ(call("get_permission_mode"), "bypassPermissions");
  EXPECT_EQ(to_json_text(call("get_agent_modes")), R"({"caveman":false,"ponytail":false,"auto_graphify":true})");
}

TEST_F(Settings, ApplyEvenWhenTheyCannotBeStored) {
  // The write fails silently: the command still answers "low", and the table stays empty.
  test::poison(state<db::DbState>().writer);
  EXPECT_EQ(call("set_effort", {{"effort", "low"}}), "low");
  EXPECT_EQ(call("get_effort"), "low");
  EXPECT_THAT(sql("SELECT * FROM app_settings"), ElementsAre());
}

TEST_F(Settings, DirectivesFollowThePromptCavemanFirst) {
  EXPECT_EQ(apply_mode_directive("abc"), "abc");
  apply_agent_mode_flags({.ponytail = true});
  // An empty prompt yields the directive alone, which serves as the expected part below.
  const std::string ponytail = apply_mode_directive("");
  apply_agent_mode_flags({.caveman = true});
  const std::string caveman = apply_mode_directive("");
  apply_agent_mode_flags({.caveman = true, .ponytail = true});

  EXPECT_EQ(apply_mode_directive("abc"), "abc" + caveman + ponytail);
  // These sizes count bytes: an accented letter takes two in UTF-8.
  EXPECT_EQ(caveman.size(), 277U);
  EXPECT_EQ(ponytail.size(), 368U);
}

}  // namespace
}  // namespace velmora::agents
