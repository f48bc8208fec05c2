#include "runtime/tool_environment.hpp"

#include <gtest/gtest.h>

#include "support/sandbox.hpp"

namespace velmora::rt {
namespace {

TEST(AugmentedPath, PutsTheUsersToolsFirstAndTheInheritedPathLast) {
  const std::string fixed = "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
  test::Sandbox sandbox;
  const std::string home = sandbox.home();
  const std::string node = sandbox.make_directory("home/.nvm/versions/node/v20/bin");
  sandbox.write("home/.nvm/versions/node/broken/bin", "");
  sandbox.set_env("PATH", "/usr/bin:/mine");
  EXPECT_EQ(build_augmented_path(),
            home + "/.local/bin:" + home + "/.cargo/bin:" + home + "/bin:" + node + ":" + fixed + ":/usr/bin:/mine");

  sandbox.set_env("HOME", "/not-utf8-\xFF");
  sandbox.set_env("PATH", "");
  EXPECT_EQ(build_augmented_path(), fixed);
}

TEST(Credentials, TheTokensOfProvidersHostsAndRegistriesButNotTheProjectsOwnVariables) {
  for (const char* name :
       {"ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "CLAUDE_CODE_OAUTH_TOKEN", "OPENAI_API_KEY", "GEMINI_API_KEY",
        "OPENROUTER_API_KEY", "GH_TOKEN", "GITHUB_TOKEN", "GITLAB_TOKEN", "NPM_TOKEN", "NODE_AUTH_TOKEN",
        "npm_config__authToken", "npm_config_//registry.npmjs.org/:_authToken", "TWINE_PASSWORD", "CARGO_REGISTRY_TOKEN",
        "CARGO_REGISTRIES_MINE_TOKEN", "POETRY_PYPI_TOKEN_PYPI", "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY",
        "AWS_SESSION_TOKEN"}) {
    EXPECT_TRUE(is_credential_variable(name)) << name;
  }
  for (const char* name : {"PATH", "HOME", "NODE_ENV", "VITE_API_URL", "DATABASE_URL", "NEXT_PUBLIC_KEY", "AWS_REGION",
                           "CARGO_REGISTRIES_MINE_INDEX", "npm_config_cache", "TOKEN_LIMIT"}) {
    EXPECT_FALSE(is_credential_variable(name)) << name;
  }
}

}  // namespace
}  // namespace velmora::rt
