/*
 * Checks which server command lines pass and, for the others, the exact refusal text. Every call
 * goes through one helper that uses the server name "s", so the expected texts share one prefix
 * and the tables list just the rest.
 */
#include "workspace/mcp_servers.hpp"

#include <gtest/gtest.h>

#include "base/text.hpp"
#include "support/sandbox.hpp"

namespace velmora::workspace {
namespace {

using Args = std::vector<std::string>;

std::string refusal_of(std::string_view command, const Args& args) {
  return test::error_of([&] { validate_mcp_servers("s", command, args); });
}

TEST(McpServers, OrdinaryServersPass) {
  // "-e" and "-p" pass because docker is not an interpreter, and "$X" and a single "&" are not
  // among the refused patterns. In the last row "bash" is only a directory; the program is
  // "server".
  const std::pair<std::string_view, Args> cases[] = {
      {" npx -y some-server ", {"--port", "3000"}},
      {"docker", {"run", "-e", "TOKEN=$X", "-p", "80:80", "a&b"}},
      {"python3", {"-m", "server", "-Wd", "-u", "-", "--port"}},
      {"/opt/bash/bin/server", {"-c"}},
  };
  for (const auto& [command, args] : cases) EXPECT_EQ(refusal_of(command, args), "<no error>") << command;
}

TEST(McpServers, TheFirstFaultIsReported) {
  // Many rows hold two faults and fix which one wins. In "a | b || c" the "|" comes first in the
  // text, yet "||" is reported. The "env node" row has its own wording because the command
  // contains a space and is already refused while being split.
  const std::tuple<std::string_view, Args, std::string_view> cases[] = {
      {" \n", {}, ": comando não pode ser vazio"},
      {"a | b || c", {}, ": metacaractere inseguro de shell '||' no comando"},
      {"bash>log", {}, ": metacaractere inseguro de shell '>' no comando"},
      {"npx", {"$X", "${X}"}, ": metacaractere inseguro de shell '${' no argumento '${X}'"},
      {"node", {"-e\n"}, ": metacaractere inseguro de shell '\n' no argumento '-e\n'"},
      {"bash", {"a;b"}, " utiliza interpretador de shell inseguro: 'bash'"},
      {"'/my tools/ZSH' run.sh", {}, " utiliza interpretador de shell inseguro: '/my tools/ZSH'"},
      {"/usr/bin/sudo", {}, ": escalonamento de privilégios não permitido: '/usr/bin/sudo'"},
      {"SUDO", {}, ": escalonamento de privilégios não permitido: 'SUDO'"},
      {"env node -e 1", {}, ": Execução inline de código não permitida para o interpretador 'node'"},
      {"Node -p 1", {"-e"}, ": execução inline de código não permitida para 'node' (argumento: '-p')"},
      {"deno --quiet", {"eval"}, ": execução inline de código não permitida para 'deno' (argumento: 'eval')"},
  };
  for (const auto& [command, args, reason] : cases) {
    EXPECT_EQ(refusal_of(command, args), concat("Servidor MCP 's'", reason)) << command;
  }
  // Built by length, since the literal "\0" would convert to an empty string.
  const std::string nul(1, '\0');
  EXPECT_EQ(refusal_of("a" + nul, {}), "Servidor MCP 's': metacaractere inseguro de shell '" + nul + "' no comando");
}

TEST(McpServers, InlineCodeIsRefusedInEverySpelling) {
  // "-debug" is refused for its "e": it is read as a cluster of short options, not as a word.
  for (const char* argument : {"-c", "-C", "/K", "EVAL", "--print", "--eval=1", "--Evaluate", "-Ic", "-uE", "-debug"}) {
    EXPECT_EQ(refusal_of("/usr/bin/python3.12", {"server.py", argument}),
              concat("Servidor MCP 's': execução inline de código não permitida para 'python3.12' (argumento: '",
                     argument, "')"));
  }
}

}  // namespace
}  // namespace velmora::workspace
