/*
 * Drives the preview commands through a test application, down to real sockets and processes. The
 * first fixture mostly serves static sites and checks reuse, replacement and stopping. The second
 * installs an npm that never listens, so that a test decides when a start finishes: launch()
 * returns with the command still pending, and open_port() then listens in the server's place and
 * collects the answer. That has to happen before the manager gives up on the port.
 */
#include "devserver/manager.hpp"

#include <gmock/gmock.h>
#include <signal.h>
#include <unistd.h>

#include "app/backend.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "devserver/ports.hpp"
#include "support/loopback.hpp"
#include "support/processes.hpp"
#include "support/test_app.hpp"

namespace velmora::devserver {
namespace {

using testing::EndsWith;
using testing::HasSubstr;

class Preview : public test::TestApp, public testing::Test {
 protected:
  /// A folder whose index page holds the folder's name.
  std::string make_site(const std::string& name) {
    sandbox.write(name + "/index.html", name);
    return sandbox.path(name);
  }

  // Waits for the answer. The folder goes out unchanged, as the manager tells servers apart by
  // that text.
  std::uint16_t start(const std::string& folder, std::uint16_t preferred_port = 0) {
    return call("start_preview_server", {{"folder", folder}, {"preferredPort", preferred_port}}).as_int64();
  }

  // JSON null unless the slot holds a server for exactly this text.
  json::value active_port(const std::string& folder) {
    return call("detect_workspace_server", {{"folder", folder}}).at("active_port");
  }

  static std::uint16_t unused_port_below_ephemeral_range() {
    constexpr int kFirst = 10000;
    constexpr int kCount = 20000;
    for (int offset = 0; offset < kCount; ++offset) {
      // Starting from the process id keeps test processes that run side by side apart: id 25000
      // tries 15000 first, then 15001. The result stays within 10000 to 29999.
      const auto port = static_cast<std::uint16_t>(kFirst + (::getpid() + offset) % kCount);
      // The listener is a temporary, so the port is free again by the time it is returned.
      if (listen_on_first_free({port})) return port;
    }
    throw Error("no free port below the ephemeral range");
  }

  // Polls, because a stop only fires the trigger and the accept loop closes its socket in its own
  // time.
  static bool is_freed(std::uint16_t port) {
    return test::eventually([&] { return listen_on_first_free({port}).has_value(); });
  }
};

TEST_F(Preview, ServesTheStaticRootAndReportsIt) {
  sandbox.write("app/dist/index.html", "built");
  // Without a "dev" script the project falls to its static root, although it is a Vite one.
  sandbox.write("app/package.json", R"({"scripts":{"build":"vite"}})");
  const std::uint16_t port = start(sandbox.path("app"));

  EXPECT_THAT(test::http_get(port, "/"), EndsWith("built"));
  // The file exists one level above the served "dist", so this must be refused rather than not
  // found.
  EXPECT_THAT(test::http_get(port, "/../package.json"), EndsWith("Forbidden"));
  EXPECT_EQ(start_call("detect_workspace_server", {{"folder", sandbox.path("app")}}).get().text,
            concat(R"({"project_type":"vite","has_index_html":true,"has_package_json":true,)",
                   R"("package_scripts":["build"],"active_port":)", std::to_string(port),
                   R"(,"is_server_running":true,"static_root":"dist"})"));
}

TEST_F(Preview, TheSameFolderTextKeepsItsServerAndAnyOtherReplacesIt) {
  const std::string folder = make_site("site");
  const std::uint16_t first = start(folder);
  // The system picks the port, and the listener gives it back at the end of the statement.
  const std::uint16_t spare = rt::TcpListener(0).port();
  // The preferred port counts for nothing while the folder's server is in the slot.
  EXPECT_EQ(start(folder, spare), first);
  EXPECT_EQ(active_port(folder + "/"), nullptr);

  EXPECT_EQ(start(folder + "/", spare), spare);
  EXPECT_EQ(active_port(folder), nullptr);
  EXPECT_TRUE(is_freed(first));
  EXPECT_THAT(test::http_get(spare, "/"), EndsWith("site"));
}

TEST_F(Preview, TheWindowForgetsWhatPreviewsLeftWhenAServerStartsOrStops) {
  const std::string folder = make_site("site");
  start(folder);
  // The first start forgets as well, though there was no server to replace.
  EXPECT_EQ(host.preview_sites_forgotten(), 1);
  start(folder);
  // Reuse returns before the callback, so pages of the running preview keep what they stored.
  EXPECT_EQ(host.preview_sites_forgotten(), 1);
  call("stop_preview_server", {});
  EXPECT_EQ(host.preview_sites_forgotten(), 2);
}

TEST_F(Preview, StopsOnlyForItsOwnFolderOrForNone) {
  // The manager has to go on working with a poisoned mutex, or servers could no longer be stopped.
  test::poison(state<DevServerManager>().servers);
  const std::string folder = make_site("site");
  // One round stops by folder, the other without naming any.
  for (const json::object& args : {json::object{{"folder", folder}}, json::object{}}) {
    const std::uint16_t port = start(folder);
    // A stop that matches nothing is no error: it answers null and leaves the server running.
    EXPECT_EQ(call("stop_preview_server", {{"folder", folder + "/"}}), nullptr);
    EXPECT_EQ(active_port(folder), port);

    call("stop_preview_server", args);
    EXPECT_EQ(active_port(folder), nullptr);
    EXPECT_TRUE(is_freed(port));
  }
}

TEST_F(Preview, FindsAPortWhenTheUsualOnesAreBusy) {
  std::vector<rt::TcpListener> busy;
  for (const std::uint16_t port : candidate_ports(0)) {
    // Ports that someone else already holds are skipped, as they are busy anyway.
    if (auto listener = listen_on_first_free({port})) busy.push_back(std::move(*listener));
  }
  // Asks for a port that the test itself holds, so the answer must come from another one.
  EXPECT_THAT(test::http_get(start(make_site("site"), busy.front().port()), "/"), EndsWith("site"));
}

TEST_F(Preview, OnlyAStartForAnExistingFolderStopsTheRunningServer) {
  const std::string folder = make_site("site");
  const std::uint16_t port = start(folder);
  for (const char* command : {"start_preview_server", "detect_workspace_server"}) {
    // Both commands validate the path before they look at the project or touch the slot.
    EXPECT_EQ(refusal(command, {{"folder", "/etc"}}), "Acesso negado: diretório de sistema protegido '/etc'");
  }
  EXPECT_EQ(refusal("start_preview_server", {{"folder", sandbox.path("gone")}}), "Pasta de projeto não existe");
  EXPECT_EQ(refusal("detect_workspace_server", {{"folder", sandbox.path("gone")}}), "Pasta não encontrada");
  EXPECT_EQ(active_port(folder), port);

  // A plain file exists and so passes the first checks. It fails only at project detection, when
  // the old server has already been stopped.
  EXPECT_EQ(refusal("start_preview_server", {{"folder", sandbox.write("file", "")}}),
            "Projeto sem saída estática ou script dev compatível");
  EXPECT_EQ(active_port(folder), nullptr);
}

TEST_F(Preview, RunsARealViteProject) {
  const std::string vite = join_path(UI_TOOLS, "vite");
  if (!path_exists(vite)) GTEST_SKIP() << "the user interface's packages are not installed";
  for (const std::string tool : {"node", "npm"}) {
    const std::string recent = join_path(NODE_TOOLS, tool);
    if (path_exists(recent)) sandbox.link("home/.local/bin/" + tool, recent);
  }
  sandbox.set_env("npm_config_update_notifier", "false");
  const std::string folder = make_site("app");
  sandbox.link("app/node_modules/.bin/vite", vite);
  sandbox.write("app/package.json", R"({"scripts":{"dev":"vite"}})");
  // The type annotation is there to be stripped: its absence from the answer shows that Vite
  // transformed the file.
  sandbox.write("app/main.ts", "export const answer: number = 42;");

  // Vite binds the port only after the check has let it go. An ephemeral port could meanwhile be taken by any
  // connection that the other tests make, and 5173 to 5175 by their previews: below the system's ephemeral range, no
  // other test takes a port.
  const std::uint16_t port = start(folder, unused_port_below_ephemeral_range());
  // The page on disk holds only "app". Vite adds this script, so a static server would not pass.
  EXPECT_THAT(test::http_get(port, "/"), HasSubstr("/@vite/client"));
  EXPECT_THAT(test::http_get(port, "/main.ts"), HasSubstr("const answer = 42"));

  call("stop_preview_server");
  EXPECT_TRUE(is_freed(port));
}

TEST_F(Preview, ADevServerIsReadyWhenItListensItselfNotWhileItChecksThePort) {
  // As vite does: it listens on the wildcard address for a moment to see that the port is free, then binds it itself.
  sandbox.install_program("npm", R"(
    while [ "$1" != --port ]; do shift; done
    exec perl -MIO::Socket::INET -e '
      $SIG{PIPE} = "IGNORE";
      my %port = (LocalPort => $ARGV[0], Listen => 8, ReuseAddr => 1);
      my $check = IO::Socket::INET->new(LocalAddr => "0.0.0.0", %port) or die;
      select(undef, undef, undef, 0.4);
      close($check);
      select(undef, undef, undef, 0.4);
      my $server = IO::Socket::INET->new(LocalAddr => "127.0.0.1", %port) or die;
      while (my $client = $server->accept) { print $client "HTTP/1.1 200 OK\r\n\r\nready"; close($client); }' "$2")");
  sandbox.write("app/package.json", R"({"scripts":{"dev":"vite"}})");
  // For the first 0.4 seconds a connection succeeds, but only to the socket on 0.0.0.0. Answering
  // then would send the request below into the gap of another 0.4 seconds in which nothing
  // listens.
  const std::uint16_t port = start(make_site("app"), unused_port_below_ephemeral_range());

  EXPECT_THAT(test::http_get(port, "/"), EndsWith("ready"));
  call("stop_preview_server");
}

/// The fake npm starts a process that stands for the server, but never listens: the test opens the port in its place.
class DevServer : public Preview {
 protected:
  // A start whose command has not been answered yet, with the processes it has created so far.
  struct Launch {
    std::string folder;
    std::uint16_t port;
    std::future<ipc::Answer> answer;
    pid_t npm;
    pid_t server;
  };

  DevServer() {
    // The files land in the project's folder, where npm is run. The final `wait` ties the script
    // to its child: once the sleep dies, npm ends by itself.
    sandbox.install_program("npm", R"(
      echo "$*" > args; env > env; echo $$ > npm.pid
      sleep 600 > /dev/null 2>&1 & echo $! > server.pid
      wait)");
  }

  // The framework also names the folder, so a "vite" and a "next" project can be started side by
  // side.
  std::string make_project(const std::string& framework) {
    sandbox.write(framework + "/package.json", R"({"scripts":{"dev":")" + framework + R"("}})");
    return make_site(framework);
  }

  Launch launch(const std::string& framework) {
    const std::string folder = make_project(framework);
    const std::uint16_t port = rt::TcpListener(0).port();
    // Braces evaluate from left to right: the command is sent first, then the pid files are
    // awaited. Both processes therefore exist on return.
    return {folder, port, start_call("start_preview_server", {{"folder", folder}, {"preferredPort", port}}),
            test::wait_for_pid_file(folder + "/npm.pid"), test::wait_for_pid_file(folder + "/server.pid")};
  }

  static void open_port(Launch& launch) {
    // Must stay open until the answer is in, since the manager needs both a connection and an
    // entry in the kernel's table of listening sockets.
    const rt::TcpListener listener(launch.port);
    EXPECT_EQ(launch.answer.get().text, std::to_string(launch.port));
  }

  /// SIGKILL is pending for the process, or it has already died.
  static bool is_doomed(pid_t pid) {
    const std::string status = try_read_text_file("/proc/" + std::to_string(pid) + "/status").value_or("");
    constexpr std::string_view kPending = "ShdPnd:";
    const std::size_t at = status.find(kPending);
    // The field is a hexadecimal mask in which signal n is bit n - 1, so SIGKILL, number 9, shows
    // as 100. With no status file the mask is 0 and is_running() decides.
    const auto pending = at == status.npos ? 0 : std::stoull(status.substr(at + kPending.size()), nullptr, 16);
    return (pending & (1U << (SIGKILL - 1))) != 0 || !test::is_running(pid);
  }
};

TEST_F(DevServer, NpmGetsItsFrameworksOptionsAndNoCredentials) {
  const char* const secrets[] = {
      // the application's own
      "ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "CLAUDE_CODE_OAUTH_TOKEN", "OPENAI_API_KEY", "GH_TOKEN",
      "GITHUB_TOKEN", "GITLAB_TOKEN", "NPM_TOKEN", "NODE_AUTH_TOKEN", "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY",
      // any other that a developer's shell may hold
      "SLACK_TOKEN", "STRIPE_SECRET_KEY", "VAULT_TOKEN", "AZURE_CLIENT_SECRET", "CLOUDFLARE_API_TOKEN",
      "HEROKU_API_KEY", "VERCEL_TOKEN", "SENTRY_AUTH_TOKEN", "DOCKER_PASSWORD", "OP_SESSION_my",
      "GOOGLE_APPLICATION_CREDENTIALS", "KUBECONFIG", "SSH_AUTH_SOCK", "GPG_AGENT_INFO", "MY_API_KEY"};
  for (const char* name : secrets) {
    sandbox.set_env(name, "top-secret");
  }
  for (const char* name : {"VITE_TITLE", "DATABASE_URL", "PORT", "DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"}) {
    sandbox.set_env(name, "kept");
  }
  // npm must still be found when the inherited search path leads nowhere.
  sandbox.set_env("PATH", "/nowhere");
  Launch vite = launch("vite");
  Launch next = launch("next");
  open_port(vite);
  open_port(next);

  // Only Vite gets --strictPort, as the next expectation shows by its exact text.
  EXPECT_EQ(sandbox.read("vite/args"),
            "run dev -- --host 127.0.0.1 --port " + std::to_string(vite.port) + " --strictPort\n");
  EXPECT_EQ(sandbox.read("next/args"), "run dev -- --hostname 127.0.0.1 --port " + std::to_string(next.port) + "\n");
  // The added line break lets the first variable match "\nNAME=" like the others, while a longer
  // name that merely ends the same does not.
  const std::string environment = "\n" + sandbox.read("vite/env");
  for (const char* name : {"VITE_TITLE", "DATABASE_URL", "PORT", "DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"}) {
    EXPECT_TRUE(contains(environment, "\n" + std::string(name) + "=kept\n")) << name;
  }
  EXPECT_FALSE(contains(environment, "top-secret")) << environment;
  // The mark by which the application finds what outlived it.
  EXPECT_TRUE(contains(environment, "\nVELMORA_INSTANCE=")) << environment;
}

TEST_F(DevServer, OfOverlappingStartsTheLastToFinishStays) {
  Launch slow = launch("vite");
  Launch quick = launch("next");
  // Returns only after the answer, so the one launched second is certain to be in the slot before
  // the other finishes and replaces it.
  open_port(quick);
  open_port(slow);

  EXPECT_EQ(active_port(slow.folder), slow.port);
  EXPECT_TRUE(test::ends_soon(quick.server));
  EXPECT_TRUE(test::is_running(slow.server));
}

TEST_F(DevServer, ClosingTheApplicationKillsRunningAndStartingTreesBeforeItGoesOn) {
  Launch starting = launch("vite");
  Launch running = launch("next");
  open_port(running);
  // Matches neither folder, so both trees must survive it.
  call("stop_preview_server", {{"folder", sandbox.path("other")}});
  EXPECT_FALSE(is_doomed(starting.server) || is_doomed(running.server));

  backend().stop_everything();
  // Looked at once instead of polled: the kill has to be under way when the call returns, as the
  // application may exit right after.
  EXPECT_TRUE(is_doomed(starting.server));
  EXPECT_TRUE(is_doomed(running.server));
  // The start fails because its npm was killed while the port was still awaited.
  EXPECT_FALSE(starting.answer.get().ok);
  EXPECT_EQ(active_port(starting.folder), nullptr);
}

TEST_F(DevServer, OneThatEndsByItselfIsReapedButReportedUntilItIsStopped) {
  Launch vite = launch("vite");
  open_port(vite);
  ::kill(vite.server, SIGKILL);
  // Gives the watching task time to reap npm, which ends once its child is gone.
  wait_until_idle();

  EXPECT_EQ(test::process_state(vite.npm), '\0');
  // The slot still holds the dead server, so its port comes back without a new launch.
  EXPECT_EQ(start(vite.folder), vite.port);
  call("stop_preview_server");
  EXPECT_EQ(active_port(vite.folder), nullptr);
}

TEST_F(DevServer, OneThatNeverListensIsGivenUpAndKilled) {
  Launch vite = launch("vite");
  // Takes the full wait: 100 probes with a pause of 100 milliseconds after each make the 10
  // seconds.
  EXPECT_EQ(vite.answer.get().text, "npm run dev não abriu a porta " + std::to_string(vite.port) + " em 10 segundos");
  // No polling needed for npm, since its exit is awaited before the error is thrown. Its child may
  // take a moment longer.
  EXPECT_EQ(test::process_state(vite.npm), '\0');
  EXPECT_TRUE(test::ends_soon(vite.server));
  EXPECT_EQ(active_port(vite.folder), nullptr);
}

TEST_F(DevServer, AnNpmThatExitsEarlyOrCannotStartIsReported) {
  const std::string folder = make_project("vite");
  const std::uint16_t port = rt::TcpListener(0).port();
  // Ends before any port opens, so the error carries the exit status instead of the timeout.
  sandbox.install_program("npm", "exit 3");
  EXPECT_EQ(test::error_of([&] { start(folder, port); }),
            "npm run dev encerrou antes de abrir a porta " + std::to_string(port) + ": exit status: 3");

  // The file exists but its interpreter does not, which makes the launch itself fail with "No such
  // file". Nothing has entered `starting` or the slot by then.
  sandbox.write("home/.local/bin/npm", "#!/no/such/node\n");
  EXPECT_EQ(test::error_of([&] { start(folder); }),
            "Falha ao iniciar npm run dev: No such file or directory (os error 2)");
  EXPECT_EQ(active_port(folder), nullptr);
}

}  // namespace
}  // namespace velmora::devserver
