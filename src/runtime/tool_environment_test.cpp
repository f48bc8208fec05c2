/*
 * Checks the order of the search path in a sandboxed home, and sorts variable names into secrets
 * and harmless ones. The two name lists pin both sides of the rule: a new word, name or prefix has
 * to catch its secrets without taking a variable that the desktop or a project needs.
 */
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
  // A plain file called bin, which is_directory() turns down, so this version adds no entry.
  sandbox.write("home/.nvm/versions/node/broken/bin", "");
  // /usr/bin is also among the fixed entries. The expected path holds it twice, because the
  // inherited value is appended whole, without removing duplicates.
  sandbox.set_env("PATH", "/usr/bin:/mine");
  EXPECT_EQ(build_augmented_path(),
            home + "/.local/bin:" + home + "/.cargo/bin:" + home + "/bin:" + node + ":" + fixed + ":/usr/bin:/mine");

  // A home that is not valid UTF-8 counts as none, so the per-user entries and the node versions
  // drop out together.
  sandbox.set_env("HOME", "/not-utf8-\xFF");
  // Set but empty, it must add nothing: not even a trailing colon may follow the fixed entries.
  sandbox.set_env("PATH", "");
  EXPECT_EQ(build_augmented_path(), fixed);
}

TEST(Credentials, SecretsByTheirNamesWordsAndByTheNamesThatSayNothing) {
  // The three npm spellings take different ways: npm_config__authToken contains TOKEN once in
  // upper case, npm_config__auth matches only as a whole name, and the one with a registry matches
  // by its prefix, which ends in two slashes.
  const char* const secrets[] = {
      // providers, code hosts, registries and clouds
      "ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "CLAUDE_CODE_OAUTH_TOKEN", "OPENAI_API_KEY", "GH_TOKEN",
      "GITLAB_TOKEN", "NODE_AUTH_TOKEN", "npm_config__authToken", "npm_config__auth",
      "npm_config_//registry.npmjs.org/:_auth", "TWINE_PASSWORD", "CARGO_REGISTRIES_MINE_TOKEN",
      "POETRY_HTTP_BASIC_MINE_USERNAME", "COMPOSER_AUTH", "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY",
      "AWS_SESSION_TOKEN",
      // by the words of the name, in any letter case
      "SLACK_TOKEN", "STRIPE_SECRET_KEY", "VAULT_TOKEN", "AZURE_CLIENT_SECRET", "CLOUDFLARE_API_TOKEN",
      "HEROKU_API_KEY", "VERCEL_TOKEN", "SENTRY_AUTH_TOKEN", "DOCKER_PASSWORD", "PGPASSWD", "MY_API_KEY", "my_apikey",
      "Deploy_Private_Key", "minio_access_key", "jwtSecret", "GOOGLE_APPLICATION_CREDENTIALS",
      "AWS_SHARED_CREDENTIALS_FILE",
      // agents, password-manager sessions and account files
      "SSH_AUTH_SOCK", "SSH_AGENT_PID", "GPG_AGENT_INFO", "OP_SESSION_my", "BW_SESSION", "KUBECONFIG",
      "AZURE_AUTH_LOCATION", "CLOUDSDK_CONFIG", "NETRC", "PGPASSFILE", "MYSQL_PWD"};
  // Several are near misses. NEXT_PUBLIC_KEY has KEY but none of API_KEY, ACCESS_KEY or
  // PRIVATE_KEY; npm_config_cache lacks the slashes of the registry prefix; and OP_ACCOUNT does
  // not begin with OP_SESSION_.
  const char* const kept[] = {// the desktop's
                              "PATH", "HOME", "DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR",
                              "WAYLAND_DISPLAY", "LANG", "SSH_CONNECTION",
                              // the project's and its tools'
                              "NODE_ENV", "VITE_API_URL", "DATABASE_URL", "PORT", "NEXT_PUBLIC_KEY", "AWS_REGION",
                              "CARGO_REGISTRIES_MINE_INDEX", "npm_config_cache", "OP_ACCOUNT",
                              // the mark by which the application finds the processes that outlived it
                              "VELMORA_INSTANCE"};
  // The name is streamed into the message, since the line of a failure inside a loop would not
  // tell which one it was.
  for (const char* name : secrets) EXPECT_TRUE(is_credential_variable(name)) << name;
  for (const char* name : kept) EXPECT_FALSE(is_credential_variable(name)) << name;
}

}  // namespace
}  // namespace velmora::rt
