// SPDX-License-Identifier: Apache-2.0
#pragma once
// Errors travel as values: one line of text, passed up unchanged until main reports it.

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace recompose {

// How a child process that did not succeed ended: with an exit code other than 0, or by a signal.
struct ChildExit {
  unsigned long code = 0;  // 0 where a signal ended it
  int signal = 0;          // 0 where it exited
};

struct Error {
  std::string message;
  // Set where the error is a child's own ending, so that a caller that expects a certain ending
  // compares numbers, not the message.
  std::optional<ChildExit> exit{};
};

// "exit status N" for a child that exited with `code`; a code from 0x10000 up (a Windows status
// value) in hexadecimal.
inline Error childExited(unsigned long code) {
  char digits[24];
  const bool hex = code >= 0x10000;
  const auto end = std::to_chars(digits, digits + sizeof digits, code, hex ? 16 : 10).ptr;
  std::string message = hex ? "exit status 0x" : "exit status ";
  message.append(digits, end);
  return Error{std::move(message), ChildExit{code, 0}};
}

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
