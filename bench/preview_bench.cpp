// The static preview server against nginx: wrk fetches a small and a large file from the same folder, on loopback.
// The preview closes every connection after one answer, so nginx is set to do the same.

#include <cstdio>
#include <string>

#include "base/json.hpp"
#include "base/text.hpp"
#include "measure.hpp"
#include "runtime/child.hpp"
#include "runtime/spawn.hpp"
#include "runtime/tool_environment.hpp"
#include "support/loopback.hpp"
#include "support/test_app.hpp"

namespace velmora::bench {
namespace {

/// Makes wrk end its report with one line of JSON.
constexpr std::string_view kReportScript = R"(
function done(summary, latency)
  local errors = summary.errors
  print(string.format('{"rate":%f,"median":%f,"tail":%f,"failures":%d}', summary.requests / summary.duration * 1e6,
    latency:percentile(50), latency:percentile(99), errors.connect + errors.read + errors.write + errors.status))
end)";

/// Debian's own settings for sending files; everything that nginx writes stays in its prefix folder.
constexpr std::string_view kNginxConfiguration = R"(
daemon off; pid nginx.pid; worker_processes auto;
events {}
http {
  access_log off; sendfile on; tcp_nopush on; keepalive_timeout 0;
  client_body_temp_path temp; proxy_temp_path temp; fastcgi_temp_path temp; uwsgi_temp_path temp; scgi_temp_path temp;
  server { listen 127.0.0.1:PORT; root site; }
})";

class Nginx {
 public:
  explicit Nginx(const test::Sandbox& sandbox) : port_(rt::TcpListener(0).port()), process_(command(sandbox, port_)) {
    if (!test::eventually([&] { return test::accepts_connections(port_); })) throw Error("nginx did not start");
  }
  ~Nginx() { process_.kill_tree(); }

  std::uint16_t port() const { return port_; }

 private:
  static rt::Command command(const test::Sandbox& sandbox, std::uint16_t port) {
    const std::string file =
        sandbox.write("nginx.conf", replace_all(kNginxConfiguration, "PORT", std::to_string(port)));
    rt::Command nginx = rt::tool_command("nginx", {"-p", sandbox.path(), "-c", file, "-e", "stderr"});
    nginx.err = rt::Command::Stdio::kInherit;
    return nginx;
  }

  std::uint16_t port_;
  rt::Child process_;
};

struct Load {
  double requests_per_second;
  double median_microseconds;
  double tail_microseconds;
};

/// `connections` at a time: six are as many as a browser opens to one host, sixteen load the server.
Load measure(const std::string& report_script, std::uint16_t port, const std::string& file, int connections) {
  const std::string url = concat("http://127.0.0.1:", std::to_string(port), "/", file);
  const std::string threads = connections > 6 ? "-t4" : "-t2";
  const rt::Output wrk = rt::block_on(rt::run_command(
      rt::tool_command("wrk", {threads, "-c" + std::to_string(connections), "-d4s", "-s", report_script, url})));
  if (!wrk.success()) throw Error("wrk failed: " + wrk.run_error.value_or(wrk.err));
  const json::value report = parse_json(split_lines(wrk.out).back());
  if (report.at("failures") != 0) throw Error("requests failed:\n" + wrk.out);
  return {report.at("rate").as_double(), report.at("median").as_double(), report.at("tail").as_double()};
}

void report(const std::string& what, const Load& ours, const Load& nginx) {
  print_ratio((what + ", throughput").c_str(), "req/s", ours.requests_per_second, "nginx", nginx.requests_per_second);
  print_ratio((what + ", median latency").c_str(), "us", ours.median_microseconds, "nginx", nginx.median_microseconds);
  print_ratio((what + ", p99 latency").c_str(), "us", ours.tail_microseconds, "nginx", nginx.tail_microseconds);
}

void run() {
  test::TestApp app;
  app.sandbox.write("site/index.html", std::string(1 << 10, 'x'));
  app.sandbox.write("site/bundle.js", std::string(1 << 20, 'x'));
  const std::string script = app.sandbox.write("report.lua", kReportScript);
  const auto port = app.call("start_preview_server", {{"folder", app.sandbox.path("site")}, {"preferredPort", 0}})
                        .to_number<std::uint16_t>();
  const Nginx nginx(app.sandbox);

  for (const auto& [what, file] : {std::pair{"1 KB file", "index.html"}, std::pair{"1 MB file", "bundle.js"}}) {
    for (const int connections : {6, 16}) {
      report(concat(what, ", ", std::to_string(connections), " connections"), measure(script, port, file, connections),
             measure(script, nginx.port(), file, connections));
    }
  }
}

}  // namespace
}  // namespace velmora::bench

int main() {
  try {
    velmora::bench::run();
  } catch (const velmora::Error& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
}
