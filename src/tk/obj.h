// Reference-counted Tcl values, converted to and from our UTF-8 at the edge.
#pragma once

#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct Tcl_Obj;

namespace tk {

// A failed Tcl or Tk call; carries Tcl's message.
class TclError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Tcl's process-wide start (Tcl_FindExecutable); safe to call any number of times.
void ensure_tcl_started();

// UTF-8 (ours) <-> Tcl's internal form. Tcl keeps NUL as C0 80 and characters beyond the
// BMP as surrogate pairs; these conversions handle both and repair lone surrogates.
std::string to_tcl_utf(std::string_view utf8);
std::string from_tcl_utf(std::string_view tcl_text);

class Obj {
 public:
  Obj();
  Obj(const char* text) : Obj(std::string_view(text)) {}
  Obj(const std::string& text) : Obj(std::string_view(text)) {}
  Obj(std::string_view text);
  template <std::integral T>
  requires(!std::same_as<T, bool>) Obj(T value) : Obj(static_cast<long long>(value), 0) {}
  Obj(double value);
  Obj(bool) = delete;  // ambiguous in Tcl calls: use Obj::boolean

  static Obj boolean(bool value);
  static Obj list(const std::vector<Obj>& elements);
  // Takes a new reference to an existing Tcl value.
  static Obj borrow(Tcl_Obj* obj);

  Obj(const Obj& other);
  Obj(Obj&& other) noexcept;
  Obj& operator=(Obj other) noexcept;
  ~Obj();

  Tcl_Obj* get() const { return obj_; }
  std::string str() const;
  long long to_int() const;
  double to_double() const;
  bool to_bool() const;
  std::vector<Obj> elements() const;
  std::vector<std::string> strings() const;

 private:
  Obj(long long value, int);
  Tcl_Obj* obj_;
};

}  // namespace tk
