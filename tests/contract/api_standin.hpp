#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.hpp"

namespace velmora::test {

/// Stands in for the Anthropic API on 127.0.0.1, for the real `claude` CLI with `ANTHROPIC_BASE_URL` pointing at it.
/// It answers the Messages API as a server-sent event stream, in a short scripted conversation:
/// - a prompt that holds "ESCREVA <file> <size>" is answered with a call of the Write tool that writes `size` bytes
///   of the file's name into that file, and the tool's result with "Pronto.";
/// - a prompt to resolve a merge conflict is answered with "resolvido pelo stand-in";
/// - any other prompt with "Olá do stand-in.".
/// Each answer's usage has cache reads and cache creation, as the real API's has.
class ApiStandIn {
 public:
  struct Request {
    std::string method;
    std::string target;
    /// Lower-case names.
    std::map<std::string, std::string> headers;
    std::string body;
  };

  ApiStandIn();
  ApiStandIn(const ApiStandIn&) = delete;
  ~ApiStandIn();

  std::string base_url() const;

  /// Makes every request of the Messages API fail as one with a wrong credential does.
  void refuse_credentials() { refusing_ = true; }

  /// Runs before each answer of the Messages API, on the connection's thread; a test can hold the answer back.
  std::function<void(const Request&)> before_answer;

  /// Every request so far, in the order of their arrival.
  std::vector<Request> requests() const;

 private:
  void accept_loop();
  void serve(UniqueFd connection);
  std::string answer(const Request& request);

  UniqueFd listener_;
  UniqueFd wake_read_;
  UniqueFd wake_write_;
  std::uint16_t port_ = 0;
  std::atomic<bool> refusing_ = false;
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace velmora::test
