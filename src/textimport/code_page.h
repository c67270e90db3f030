// Bytes in a Windows code page, as RTF's \'hh escapes and the 8-bit text of Word files hold them,
// decoded through ICU.
#pragma once

#include <unicode/ucnv.h>

#include <memory>
#include <string>
#include <string_view>

namespace textimport {

// Decodes a stream of bytes in one code page; a byte sequence that is not valid in it becomes
// U+FFFD. An unknown code page is read as Windows-1252.
class CodePageDecoder {
 public:
  explicit CodePageDecoder(int code_page);

  int code_page() const { return code_page_; }
  // Appends what the bytes complete to out.
  void feed(char byte, std::u32string& out);
  void feed(std::string_view bytes, std::u32string& out);
  // Whether the bytes fed so far end inside a character (a lead byte waiting for its trail).
  bool inside_character() const;
  // Ends the stream: an unfinished character becomes U+FFFD.
  void flush(std::u32string& out);

 private:
  struct Closer {
    void operator()(UConverter* cnv) const { ucnv_close(cnv); }
  };
  void convert(const char* begin, const char* end, bool last, std::u32string& out);

  int code_page_;
  std::unique_ptr<UConverter, Closer> converter_;
};

}  // namespace textimport
