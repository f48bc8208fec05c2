#include "devserver/dev_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <cstdio>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "runtime/spawn.hpp"
#include "runtime/tcp.hpp"
#include "runtime/tool_environment.hpp"

namespace velmora::devserver {
namespace {

constexpr int kMaxProbes = 100;
constexpr std::chrono::milliseconds kConnectTimeout(60);
constexpr std::chrono::milliseconds kProbePause(100);

/// Whether a socket listens on 127.0.0.1 and the port itself. Vite first checks that the port is free on 0.0.0.0 and
/// "::", by listening there for a moment; a connection made then only reached that check, and the port is closed
/// again until the server itself binds it.
bool listens_on_loopback(std::uint16_t port) {
  const auto sockets = unless_error([] { return read_whole_file("/proc/net/tcp"); });
  if (!sockets) return true;  // without the table, the connection is all there is to go by
  // As the kernel writes it: the address as the number its four bytes make in memory, and the port.
  std::array<char, 16> address{};
  std::snprintf(address.data(), address.size(), "%08X:%04X", htonl(INADDR_LOOPBACK), unsigned{port});
  constexpr std::string_view kListening = "0A";
  for (const std::string_view line : split_lines(*sockets)) {
    std::vector<std::string_view> fields = split(trim(line), ' ');
    std::erase(fields, std::string_view());
    if (fields.size() > 3 && fields[1] == address.data() && fields[3] == kListening) return true;
  }
  return false;
}

std::vector<std::string> npm_arguments(std::string_view project_type, const std::string& port) {
  if (project_type == "next") return {"run", "dev", "--", "--hostname", "127.0.0.1", "--port", port};
  // Vite would otherwise move on to another port when this one has been taken meanwhile.
  return {"run", "dev", "--", "--host", "127.0.0.1", "--port", port, "--strictPort"};
}

}  // namespace

std::shared_ptr<const rt::Child> launch_dev_server(const std::string& folder, std::string_view project_type,
                                                   std::uint16_t port) {
  rt::Command command = rt::tool_command("npm", npm_arguments(project_type, std::to_string(port)), folder);
  rt::remove_credentials(command);
  command.inherit_stdin = true;
  command.out = command.err = rt::Command::Stdio::kInherit;
  try {
    return std::make_shared<const rt::Child>(command);
  } catch (const OsError& failure) {
    throw Error("Falha ao iniciar npm run dev: " + failure.text());
  }
}

rt::Task<> wait_until_listening(const rt::Child& npm, std::uint16_t port) {
  const std::string port_text = std::to_string(port);
  for (int probe = 0; probe < kMaxProbes; ++probe) {
    if (co_await rt::TcpStream::connect(port, rt::after(kConnectTimeout)) &&
        co_await rt::run_blocking([port] { return listens_on_loopback(port); })) {
      co_return;
    }
    if (npm.exited().fired()) {
      const rt::ExitStatus status = co_await npm.wait();
      throw Error(concat("npm run dev encerrou antes de abrir a porta ", port_text, ": ", status.text()));
    }
    co_await rt::sleep_for(kProbePause, npm.exited());
  }
  npm.kill_tree();
  co_await npm.exited().wait();
  throw Error(concat("npm run dev não abriu a porta ", port_text, " em 10 segundos"));
}

rt::Task<> watch_dev_child(std::shared_ptr<const rt::Child> npm) { co_await npm->exited().wait(); }

}  // namespace velmora::devserver
