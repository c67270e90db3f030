/*
 * Checks the decoders that turn a whole run of bytes into code points through a callback. ICU's
 * converters serve as the reference for four fixed encodings on random short inputs, chosen to hit
 * malformed and cut-off sequences. Tables then cover what ICU is not asked about here: byte order
 * marks, stopping early, and the bound on code points still to come that is passed with each one.
 */
#include "textimport/whole_decodings.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <random>
#include <string>
#include <vector>

namespace {

using textimport::decode_each;
using textimport::WholeDecoding;

// Returning true asks for the next code point; the second argument, the bound, is not needed here.
std::u32string decoded(WholeDecoding decoding, const std::string& bytes) {
  std::u32string out;
  decode_each(decoding, bytes, [&](char32_t cp, size_t) {
    out += cp;
    return true;
  });
  return out;
}

// ICU's converter with its default replacement, the decoding the binary road has always used.
std::u32string converted(const char* name, const std::string& bytes) {
  // ICU functions return at once when status already holds an error, so it must start at zero. It
  // also means one check at the end covers both calls.
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open(name, &status);
  // Two units per byte is more than these encodings yield, so one call is enough. Output that did
  // not fit would leave an overflow error in status and fail the check below.
  std::vector<UChar> units(bytes.size() * 2 + 8);
  UChar* target = units.data();
  const char* source = bytes.data();
  // The call moves target past the last unit written, which gives the count further down. The flag
  // true says that no more input follows, so a sequence cut off at the end is replaced instead of
  // being held back for another call.
  ucnv_toUnicode(cnv, &target, units.data() + units.size(), &source, bytes.data() + bytes.size(), nullptr,
                 true, &status);
  ucnv_close(cnv);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  std::u32string out;
  const auto count = static_cast<int32_t>(target - units.data());
  for (int32_t i = 0; i < count;) {
    UChar32 cp = 0;
    // Moves i by one or two units, joining a surrogate pair into one code point.
    U16_NEXT(units.data(), i, count, cp);
    out += static_cast<char32_t>(cp);
  }
  return out;
}

TEST(WholeDecodings, GiveWhatIcusConvertersGive_OnShortRunsOfAwkwardBytes) {
  // Bytes that start, continue, overlong or cut short UTF-8 sequences, surrogate halves in either
  // byte order, and GB18030's two- and four-byte ranges.
  const std::vector<unsigned char> pool = {0x00, 0x30, 0x39, 0x41, 0x7F, 0x80, 0x81, 0x8F, 0x90, 0x9F,
                                           0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xD8, 0xDB, 0xDC, 0xDF,
                                           0xE0, 0xE3, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFE, 0xFF};
  std::mt19937 rng(29);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    for (size_t n = rng() % 12; n > 0; --n) {
      // About two bytes in three come from the pool, the rest from the full range, so awkward
      // sequences are frequent while no byte value is ruled out. Lengths run from 0 to 11.
      bytes += static_cast<char>(rng() % 3 != 0 ? pool[rng() % pool.size()] : rng() % 256);
    }
    // ASSERT ends the test at the first difference, which keeps one fault from filling the log
    // with thousands of rounds.
    ASSERT_EQ(decoded(WholeDecoding::Utf8, bytes), converted("UTF-8", bytes)) << round;
    ASSERT_EQ(decoded(WholeDecoding::Utf16Le, bytes), converted("UTF-16LE", bytes)) << round;
    ASSERT_EQ(decoded(WholeDecoding::Utf16Be, bytes), converted("UTF-16BE", bytes)) << round;
    ASSERT_EQ(decoded(WholeDecoding::Gb18030, bytes), converted("GB18030", bytes)) << round;
  }
}

TEST(WholeDecodings, PlainUtf16TakesItsOrderFromAMark_AndTheOthersKeepTheMark) {
  struct Row {
    const char* name;
    std::string bytes;
    WholeDecoding decoding;
    std::u32string text;
  };
  // The bytes 2D 4E are U+4E2D in little-endian order, which is also what plain UTF-16 assumes
  // without a mark. A literal is split before "a" because a hex escape would take that letter as
  // another digit.
  for (const Row& r : std::vector<Row>{
           {"little_mark_dropped", "\xFF\xFE\x2D\x4E", WholeDecoding::Utf16, U"中"},
           {"big_mark_dropped", "\xFE\xFF\x4E\x2D", WholeDecoding::Utf16, U"中"},
           {"no_mark_little", "\x2D\x4E", WholeDecoding::Utf16, U"中"},
           {"fixed_order_keeps_mark", "\xFF\xFE\x2D\x4E", WholeDecoding::Utf16Le, U"\uFEFF中"},
           {"utf8_keeps_mark",
            "\xEF\xBB\xBF"
            "a",
            WholeDecoding::Utf8, U"\uFEFFa"},
           {"odd_byte_replaced", "a", WholeDecoding::Utf16Le, U"\uFFFD"},
       }) {
    EXPECT_EQ(decoded(r.decoding, r.bytes), r.text) << r.name;
  }
}

TEST(WholeDecodings, StopWhenAskedAndNeverPromiseFewerCodePointsThanCome) {
  struct Row {
    const char* name;
    std::string bytes;
  };
  for (const Row& r : std::vector<Row>{
           {"mixed",
            "\xE4\xB8\xAD"
            "ab\xFF"
            "cd"},
           {"odd_length", "abcde"},
           {"lead_surrogate_and_an_odd_byte", std::string("\x41\x00\x3D\xD8\x42", 5)},
           {"surrogate_pairs_and_lone_trails",
            std::string("\x3D\xD8\x00\xDE\x00\xDE\xD8\x3D\xDE\x00\x00", 11)},
       }) {
    for (WholeDecoding decoding : {WholeDecoding::Utf8, WholeDecoding::Gb18030, WholeDecoding::Utf16,
                                   WholeDecoding::Utf16Le, WholeDecoding::Utf16Be}) {
      const size_t total = decoded(decoding, r.bytes).size();
      size_t seen = 0;
      // seen already includes the current code point, so total - seen is what is really left. The
      // bound may be higher, never lower; a caller could otherwise give up on text that was still
      // to come.
      decode_each(decoding, r.bytes, [&](char32_t, size_t bound) {
        ++seen;
        EXPECT_GE(bound, total - seen) << r.name << " " << static_cast<int>(decoding);
        return true;
      });
      size_t calls = 0;
      // The callback agrees to the first code point and refuses the second, so exactly two calls
      // are expected and the result must be false. Each row therefore needs at least two code
      // points in every one of the decodings; even the five-byte rows give three in UTF-16.
      EXPECT_FALSE(decode_each(decoding, r.bytes, [&](char32_t, size_t) { return ++calls < 2; })) << r.name;
      EXPECT_EQ(calls, 2u) << r.name;
    }
  }
}

}  // namespace
