// SPDX-License-Identifier: Apache-2.0
#pragma once
// Errors travel as values: one line of text, passed up unchanged until main reports it.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace recompose {

struct Error {
  std::string message;
};

// `reason` with the context of the layer that met it in front: "CONTEXT: REASON".
inline Error errorIn(std::string_view context, std::string_view reason) {
  std::string message(context);
  message += ": ";
  message += reason;
  return Error{std::move(message)};
}

// Success, or the error that ended the work.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_; }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

// A value, or the error that kept it from being made.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

}  // namespace recompose
