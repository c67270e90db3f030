// The two failure kinds the user-interface edge shows unchanged.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// A rule the user's input or a file broke; what() is the Chinese message for the user.
class ValidationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failed file, shell or system operation. Keeps the failing call and its error code.
class OsError : public std::runtime_error {
 public:
  explicit OsError(const std::string& message, std::string call = {}, std::uint32_t code = 0)
      : std::runtime_error(message), call_(std::move(call)), code_(code) {}
  const std::string& call() const { return call_; }
  std::uint32_t code() const { return code_; }

 private:
  std::string call_;
  std::uint32_t code_;
};

// The short type name the start-up error box shows for an exception.
inline const char* error_type_name(const std::exception& e) {
  if (dynamic_cast<const ValidationError*>(&e) != nullptr) return "ValidationError";
  if (dynamic_cast<const OsError*>(&e) != nullptr) return "OSError";
  return "RuntimeError";
}
