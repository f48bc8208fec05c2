#pragma once

#include <boost/describe/class.hpp>
#include <boost/json/value_from.hpp>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "ipc/app_handle.hpp"
#include "ipc/arguments.hpp"
#include "ipc/invoke.hpp"
#include "runtime/task.hpp"

namespace velmora::ipc {
namespace detail {

using Keys = std::vector<std::string_view>;

/// What a body's parameter is made from. A plain value is a required argument.
template <class T>
struct Parameter {
  static constexpr bool kHasKey = true;
  static std::string describe(std::string_view key) { return std::string(key) + ' ' + ArgumentType<T>::name(); }
  static T take(AppHandle&, const Arguments& arguments, std::string_view key) { return arguments.required<T>(key); }
};

template <class T>
struct Parameter<std::optional<T>> {
  static constexpr bool kHasKey = true;
  static std::string describe(std::string_view key) { return Parameter<T>::describe(key) + '?'; }
  static std::optional<T> take(AppHandle&, const Arguments& arguments, std::string_view key) {
    return arguments.optional<T>(key);
  }
};

template <class State>
struct Parameter<State&> {
  static constexpr bool kHasKey = false;
  static std::string describe(std::string_view) {
    if constexpr (requires { State::kFieldName; }) return State::kFieldName;
    return "state";
  }
  static State& take(AppHandle& app, const Arguments& arguments, std::string_view) {
    State* state = app.try_state<State>();
    if (state == nullptr) arguments.refuse_unmanaged_state(describe({}));
    return *state;
  }
};

template <>
struct Parameter<AppHandle&> {
  static constexpr bool kHasKey = false;
  static std::string describe(std::string_view) { return "app"; }
  static AppHandle& take(AppHandle& app, const Arguments&, std::string_view) { return app; }
};

/// A const reference parameter is decoded like the value it refers to.
template <class T>
using Held = std::conditional_t<std::is_const_v<std::remove_reference_t<T>>, std::remove_cvref_t<T>, T>;

/// Hands each parameter that has a key the next one of the command's keys.
class KeyCursor {
 public:
  explicit KeyCursor(const Keys& keys) : next_(keys.begin()) {}

  template <class T>
  std::string_view key_for() {
    return Parameter<Held<T>>::kHasKey ? *next_++ : std::string_view();
  }

 private:
  Keys::const_iterator next_;
};

/// A braced list is evaluated from left to right, so the first parameter that fails is the one reported.
template <class... Params>
std::tuple<Held<Params>...> take_parameters([[maybe_unused]] AppHandle& app,
                                            [[maybe_unused]] const Arguments& arguments, const Keys& keys) {
  [[maybe_unused]] KeyCursor cursor(keys);
  return std::tuple<Held<Params>...>{Parameter<Held<Params>>::take(app, arguments, cursor.key_for<Params>())...};
}

/// A text is answered as it is; anything else as its JSON.
template <class Result>
Answer success(Result&& result) {
  if constexpr (std::is_same_v<std::remove_cvref_t<Result>, std::string>) {
    return {.ok = true, .text = std::forward<Result>(result), .is_text = true};
  } else if constexpr (std::is_same_v<std::remove_cvref_t<Result>, LongText>) {
    return {.ok = true, .text = std::move(result.start), .is_text = true, .more = std::move(result.rest)};
  } else {
    return {.ok = true, .text = to_json_text(json::value_from(std::forward<Result>(result)))};
  }
}

template <class Result, class... Params>
Answer run_body(Result (*body)(Params...), AppHandle& app, const Arguments& arguments, const Keys& keys) {
  auto values = take_parameters<Params...>(app, arguments, keys);
  if constexpr (std::is_void_v<Result>) {
    std::apply(body, std::move(values));
    return {.ok = true, .text = "null"};
  } else {
    return success(std::apply(body, std::move(values)));
  }
}

template <class Result, class... Params>
rt::Task<Answer> run_body(rt::Task<Result> (*body)(Params...), AppHandle& app, const Arguments& arguments,
                          const Keys& keys) {
  auto values = take_parameters<Params...>(app, arguments, keys);
  if constexpr (std::is_void_v<Result>) {
    co_await std::apply(body, std::move(values));
    co_return Answer{.ok = true, .text = "null"};
  } else {
    co_return success(co_await std::apply(body, std::move(values)));
  }
}

}  // namespace detail

/// Every command of the user interface, by name. A command is a plain function whose signature says the rest:
///
///     std::uint64_t prune_old_logs(DbState&, std::optional<std::uint32_t> days, std::optional<std::uint32_t> keep);
///     table.add("prune_old_logs", prune_old_logs, "days", "daysToKeep");
///
/// - `AppHandle&` is the application and any other non-const reference is a shared state; every other parameter is an
///   argument, decoded from the next key. They are taken in order, and the first failure is the answer.
/// - A function that returns an `rt::Task` is asynchronous: it is decoded and run on the workers. Any other runs to its
///   end on the UI thread.
/// - The result is encoded with json::value_from (BOOST_DESCRIBE_STRUCT makes a record an object); none is null;
///   a std::string or a LongText goes as it is (Answer::is_text).
///   A thrown Error is answered as its text.
class CommandTable {
 public:
  struct Entry {
    using Synchronous = std::function<Answer(AppHandle&, const Arguments&)>;
    using Asynchronous = std::function<rt::Task<Answer>(AppHandle&, const Arguments&)>;

    /// In decode order, such as "state", "id text", "rows uint16?".
    std::vector<std::string> parameters;
    std::variant<Synchronous, Asynchronous> body;

    bool is_asynchronous() const { return std::holds_alternative<Asynchronous>(body); }
  };
  using Entries = std::map<std::string, Entry, std::less<>>;

  /// The keys must be string literals.
  template <class Result, class... Params, class... KeyTexts>
  void add(std::string name, Result (*body)(Params...), const KeyTexts&... key_texts) {
    static_assert((0U + ... + detail::Parameter<detail::Held<Params>>::kHasKey) == sizeof...(KeyTexts),
                  "a command needs one key for each of its arguments");
    const detail::Keys keys{std::string_view(key_texts)...};
    [[maybe_unused]] detail::KeyCursor cursor(keys);
    insert(std::move(name), {{detail::Parameter<detail::Held<Params>>::describe(cursor.key_for<Params>())...},
                             [body, keys](AppHandle& app, const Arguments& arguments) {
                               return detail::run_body(body, app, arguments, keys);
                             }});
  }

  /// Runs or starts the command that the call names, which answers it exactly once. False for an unknown name.
  bool dispatch(AppHandle& app, Invoke& call) const;

  const Entries& entries() const { return entries_; }

 private:
  void insert(std::string name, Entry entry);

  Entries entries_;
};

}  // namespace velmora::ipc
