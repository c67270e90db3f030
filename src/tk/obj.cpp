/*
 * Holds Tcl values by reference count and converts text between plain UTF-8 and Tcl's internal
 * form. Each live Obj owns one reference, taken through retain and given back in the destructor.
 * Text goes in through the string constructor and out through str(); both skip the encoder for
 * plain ASCII, and the way out also repairs surrogates. The typed readers throw TclError when the
 * value does not parse.
 */
#include "tk/obj.h"

#include <tcl.h>

#include "config/text.h"

#include <mutex>
#include <utility>

namespace tk {

void ensure_tcl_started() {
  static std::once_flag once;
  std::call_once(once, [] { Tcl_FindExecutable("revivov"); });
}

namespace {

Tcl_Encoding utf8_encoding() {
  // The comma expression starts Tcl before the encoding is looked up. It happens once, and the
  // encoding is kept for the life of the process.
  static Tcl_Encoding encoding = (ensure_tcl_started(), Tcl_GetEncoding(nullptr, "utf-8"));
  return encoding;
}

// Reads a 3-byte surrogate encoding (ED A0..BF xx) at i, or returns 0.
char32_t surrogate_at(std::string_view s, size_t i) {
  if (i + 3 > s.size()) return 0;
  auto b0 = static_cast<unsigned char>(s[i]);
  auto b1 = static_cast<unsigned char>(s[i + 1]);
  auto b2 = static_cast<unsigned char>(s[i + 2]);
  if (b0 != 0xED || b1 < 0xA0 || b1 > 0xBF || (b2 & 0xC0) != 0x80) return 0;
  // ED A0 BD gives 0xD000 | 0x800 | 0x3D = 0xD83D, and ED B8 80 gives 0xDE00. Zero can mean "none"
  // because no surrogate has that value.
  return 0xD000 | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
}

// Joins surrogate pairs that slipped through as separate 3-byte sequences and replaces
// lone halves (an entry can leave one behind) with U+FFFD.
std::string repair_surrogates(std::string text) {
  // Every encoded surrogate starts with ED, so text without that byte needs no copy. Ordinary
  // characters from U+D000 to U+D7FF start with it too; the loop copies them unchanged.
  if (text.find('\xED') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t hi = surrogate_at(text, i);
    if (hi == 0) {
      out += text[i++];
      continue;
    }
    if (hi < 0xDC00) {
      char32_t lo = surrogate_at(text, i + 3);
      if (lo >= 0xDC00) {
        // D83D and DE00 join to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. At the end of the text
        // lo is 0, so the high half counts as lone.
        text::append_utf8(out, 0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00));
        i += 6;
        continue;
      }
    }
    text::append_utf8(out, 0xFFFD);
    // Only the lone half is skipped, so a high half right after it can still pair with its own low
    // half.
    i += 3;
  }
  return out;
}

}  // namespace

std::string to_tcl_utf(std::string_view utf8) {
  Tcl_DString ds;
  Tcl_ExternalToUtfDString(utf8_encoding(), utf8.data(), static_cast<int>(utf8.size()), &ds);
  std::string out(Tcl_DStringValue(&ds), static_cast<size_t>(Tcl_DStringLength(&ds)));
  Tcl_DStringFree(&ds);
  return out;
}

std::string from_tcl_utf(std::string_view tcl_text) {
  Tcl_DString ds;
  Tcl_UtfToExternalDString(utf8_encoding(), tcl_text.data(), static_cast<int>(tcl_text.size()), &ds);
  // The explicit length matters: converted text may contain real NUL bytes, at which a C string
  // would end.
  std::string out(Tcl_DStringValue(&ds), static_cast<size_t>(Tcl_DStringLength(&ds)));
  Tcl_DStringFree(&ds);
  return repair_surrogates(std::move(out));
}

namespace {
Tcl_Obj* retain(Tcl_Obj* obj) {
  Tcl_IncrRefCount(obj);
  return obj;
}
bool is_ascii(std::string_view text) {
  for (char c : text) {
    // NUL is refused because Tcl stores it as two bytes; other ASCII is the same in both forms.
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') return false;
  }
  return true;
}
}  // namespace

Obj::Obj() : obj_(retain(Tcl_NewObj())) {}

Obj::Obj(std::string_view text) {
  if (is_ascii(text)) {
    obj_ = retain(Tcl_NewStringObj(text.data(), static_cast<int>(text.size())));
  } else {
    std::string converted = to_tcl_utf(text);
    obj_ = retain(Tcl_NewStringObj(converted.data(), static_cast<int>(converted.size())));
  }
}

// The unnamed int only tells this constructor apart from the public integer template, which
// forwards here.
Obj::Obj(long long value, int) : obj_(retain(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(value)))) {}
Obj::Obj(double value) : obj_(retain(Tcl_NewDoubleObj(value))) {}
Obj Obj::boolean(bool value) {
  return Obj(static_cast<long long>(value ? 1 : 0), 0);
}

Obj Obj::list(const std::vector<Obj>& elements) {
  Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
  for (const Obj& e : elements) Tcl_ListObjAppendElement(nullptr, list, e.get());
  // A new Tcl list has no references yet, so the one taken by borrow makes the result its sole
  // owner.
  return borrow(list);
}

Obj Obj::borrow(Tcl_Obj* obj) {
  Obj out;
  Tcl_DecrRefCount(out.obj_);
  out.obj_ = retain(obj);
  return out;
}

Obj::Obj(const Obj& other) : obj_(retain(other.obj_)) {}
// The source is left with null, so it may only be destroyed or assigned to.
Obj::Obj(Obj&& other) noexcept : obj_(std::exchange(other.obj_, nullptr)) {}
// Taking other by value serves copy and move alike; the old value is released with the parameter,
// and self-assignment works.
Obj& Obj::operator=(Obj other) noexcept {
  std::swap(obj_, other.obj_);
  return *this;
}
Obj::~Obj() {
  if (obj_ != nullptr) Tcl_DecrRefCount(obj_);
}

std::string Obj::str() const {
  int length = 0;
  const char* text = Tcl_GetStringFromObj(obj_, &length);
  std::string_view view(text, static_cast<size_t>(length));
  if (is_ascii(view)) return std::string(view);
  return from_tcl_utf(view);
}

long long Obj::to_int() const {
  Tcl_WideInt value = 0;
  if (Tcl_GetWideIntFromObj(nullptr, obj_, &value) == TCL_OK) return static_cast<long long>(value);
  double real = 0;
  // Text such as "3.7" or "1e3" is read as a double and truncated toward zero, to 3 and 1000. The
  // bounds lie just inside the 64-bit range, which keeps the cast defined.
  if (Tcl_GetDoubleFromObj(nullptr, obj_, &real) == TCL_OK && real > -9.2e18 && real < 9.2e18) {
    return static_cast<long long>(real);
  }
  throw TclError("expected an integer but got \"" + str() + "\"");
}

double Obj::to_double() const {
  double value = 0;
  if (Tcl_GetDoubleFromObj(nullptr, obj_, &value) != TCL_OK) {
    throw TclError("expected a number but got \"" + str() + "\"");
  }
  return value;
}

bool Obj::to_bool() const {
  int value = 0;
  if (Tcl_GetBooleanFromObj(nullptr, obj_, &value) != TCL_OK) {
    throw TclError("expected a boolean but got \"" + str() + "\"");
  }
  return value != 0;
}

std::vector<Obj> Obj::elements() const {
  int count = 0;
  Tcl_Obj** items = nullptr;
  if (Tcl_ListObjGetElements(nullptr, obj_, &count, &items) != TCL_OK) {
    throw TclError("expected a list but got \"" + str() + "\"");
  }
  std::vector<Obj> out;
  out.reserve(static_cast<size_t>(count));
  // items points into the list's own storage, so each element gets its own reference and can
  // outlive the list.
  for (int i = 0; i < count; ++i) out.push_back(borrow(items[i]));
  return out;
}

std::vector<std::string> Obj::strings() const {
  std::vector<std::string> out;
  for (const Obj& e : elements()) out.push_back(e.str());
  return out;
}

}  // namespace tk
