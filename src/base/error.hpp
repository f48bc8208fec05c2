#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace velmora {

/// An expected failure: a refusal, or an error of the database, the file system or an outside program. Its text is
/// what the user reads; a command that throws it answers exactly that text. Any other exception is a defect.
class Error : public std::runtime_error {
 public:
  explicit Error(std::string text) : std::runtime_error(text), text_(std::move(text)) {}

  /// The whole text; unlike what(), not cut at a zero byte.
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

/// A failed system call. Its text reads "No such file or directory (os error 2)".
class OsError : public Error {
 public:
  explicit OsError(int code);

  /// The calling thread's errno. Coroutines must use these and never read errno themselves: the compiler may keep
  /// errno's address across a co_await, after which the coroutine can be running on another thread.
  static OsError last() { return OsError(last_code()); }
  static int last_code();

  int code() const { return code_; }

 private:
  int code_;
};

/// Runs a step whose failure does not matter. Answers whether it succeeded or, for a step with a result, that result.
template <class Step>
auto unless_error(Step&& step) {
  using Result = std::invoke_result_t<Step>;
  if constexpr (std::is_void_v<Result>) {
    try {
      std::forward<Step>(step)();
      return true;
    } catch (const Error&) {
      return false;
    }
  } else {
    try {
      return std::optional<Result>(std::forward<Step>(step)());
    } catch (const Error&) {
      return std::optional<Result>();
    }
  }
}

}  // namespace velmora
