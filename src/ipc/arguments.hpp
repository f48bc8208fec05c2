#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "ipc/invoke.hpp"

namespace velmora::ipc {

/// A type that a command can take from the payload: its name, and the value a JSON value gives (nothing on a mismatch).
template <class T>
struct ArgumentType;

template <>
struct ArgumentType<std::string> {
  static std::string name() { return "text"; }
  static std::optional<std::string> from(const json::value& value) {
    return value.is_string() ? std::optional<std::string>(value.get_string()) : std::nullopt;
  }
};

template <>
struct ArgumentType<bool> {
  static std::string name() { return "boolean"; }
  static std::optional<bool> from(const json::value& value) {
    return value.is_bool() ? std::optional(value.get_bool()) : std::nullopt;
  }
};

template <>
struct ArgumentType<double> {
  static std::string name() { return "float64"; }
  static std::optional<double> from(const json::value& value) {
    return value.is_number() ? std::optional(value.to_number<double>()) : std::nullopt;
  }
};

/// Only numbers written as integers: 7.0 is refused where 7 is accepted.
template <std::integral T>
struct ArgumentType<T> {
  static std::string name() { return (std::is_signed_v<T> ? "int" : "uint") + std::to_string(8 * sizeof(T)); }
  static std::optional<T> from(const json::value& value) {
    if (value.is_int64() && std::in_range<T>(value.get_int64())) return static_cast<T>(value.get_int64());
    if (value.is_uint64() && std::in_range<T>(value.get_uint64())) return static_cast<T>(value.get_uint64());
    return std::nullopt;
  }
};

/// Decodes the arguments of one call by their exact keys. Throws Error with the text that the call answers.
class Arguments {
 public:
  Arguments(std::string_view command, const Payload& payload) : command_(command), payload_(payload) {}

  template <class T>
  T required(std::string_view key) const {
    const json::value* value = find(key);
    if (value == nullptr) refuse_missing(key);
    return decode<T>(key, *value);
  }

  /// Absent when the key is missing or null.
  template <class T>
  std::optional<T> optional(std::string_view key) const {
    const json::value* value = find(key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return decode<T>(key, *value);
  }

  [[noreturn]] void refuse_unmanaged_state(std::string_view field) const;

 private:
  template <class T>
  T decode(std::string_view key, const json::value& value) const {
    auto decoded = ArgumentType<T>::from(value);
    if (!decoded) refuse_mismatch(key, value, ArgumentType<T>::name());
    return std::move(*decoded);
  }

  const json::value* find(std::string_view key) const;
  [[noreturn]] void refuse_missing(std::string_view key) const;
  [[noreturn]] void refuse_mismatch(std::string_view key, const json::value& found, std::string_view expected) const;

  std::string_view command_;
  const Payload& payload_;
};

}  // namespace velmora::ipc
