#pragma once
// The outcome of a step that reads or checks input: its value, or the
// message that says why there is none. Every parse and validate step
// returns one; an exception (RunFailure) only ever ends a run.
#include <optional>
#include <string>
#include <utility>

namespace ferund {

// The message of a failed step, on its way into a Result.
struct Failed {
  std::string message;
};
inline Failed failed(std::string message) { return Failed{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}                   // NOLINT: a value is a success
  Result(Failed failure) : error_(std::move(failure.message)) {}  // NOLINT: as is a failure

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const T& operator*() const& { return *value_; }
  T& operator*() & { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  // Why there is no value; empty on success.
  const std::string& error() const { return error_; }

 private:
  std::optional<T> value_;
  std::string error_;
};

// A step that checks and gives nothing but its verdict.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failed failure) : error_(std::move(failure.message)), ok_(false) {}  // NOLINT: a failure

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
  bool ok_ = true;
};

using Checked = Result<void>;

}  // namespace ferund
