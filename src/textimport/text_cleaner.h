// clean_extracted_text in one pass over a stream of code points, so that long texts are cleaned
// as they are decoded or scanned, without the intermediate copies of a step-by-step clean-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "textimport/char_table.h"

namespace textimport {

// Appends the cleaned text as UTF-8 and keeps its length in code points, its signal score and
// whether it holds an alphanumeric character; a text given by its start can be dropped again.
class Utf8CleanSink {
 public:
  explicit Utf8CleanSink(std::string& out) : out_(out), start_(out.size()) {}

  void put(char32_t cp, CharFacts facts) {
    ++length_;
    score_ += facts.signal;
    alnum_ = alnum_ || facts.alnum();
    if (cp < 0x80) {
      out_ += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out_ += static_cast<char>(0xC0 | (cp >> 6));
      out_ += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out_ += static_cast<char>(0xE0 | (cp >> 12));
      out_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out_ += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out_ += static_cast<char>(0xF0 | (cp >> 18));
      out_ += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out_ += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // Drops trailing spaces, tabs, CRs and LFs; each scored 1 as a separator.
  void trim_end() {
    while (out_.size() > start_) {
      const char c = out_.back();
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      out_.pop_back();
      --length_;
      --score_;
    }
  }
  // Starts a new text at the current end of the output.
  void restart() {
    start_ = out_.size();
    length_ = 0;
    score_ = 0;
    alnum_ = false;
  }

  std::size_t length() const { return length_; }
  std::int64_t score() const { return score_; }
  bool has_alnum() const { return alnum_; }

 private:
  std::string& out_;
  std::size_t start_;
  std::size_t length_ = 0;
  std::int64_t score_ = 0;
  bool alnum_ = false;
};

// Keeps only the length, score and alphanumeric test of the cleaned text.
class MeasureCleanSink {
 public:
  void put(char32_t cp, CharFacts facts) {
    ++length_;
    score_ += facts.signal;
    alnum_ = alnum_ || facts.alnum();
    const bool blank = cp == U' ' || cp == U'\t' || cp == U'\n' || cp == U'\r';
    trailing_blanks_ = blank ? trailing_blanks_ + 1 : 0;
  }
  void trim_end() {
    length_ -= trailing_blanks_;
    score_ -= static_cast<std::int64_t>(trailing_blanks_);
    trailing_blanks_ = 0;
  }

  std::size_t length() const { return length_; }
  std::int64_t score() const { return score_; }
  bool has_alnum() const { return alnum_; }

 private:
  std::size_t length_ = 0;
  std::int64_t score_ = 0;
  bool alnum_ = false;
  std::size_t trailing_blanks_ = 0;
};

// Appends the cleaned text as code points.
class U32CleanSink {
 public:
  explicit U32CleanSink(std::u32string& out) : out_(out), start_(out.size()) {}
  void put(char32_t cp, CharFacts) { out_ += cp; }
  void trim_end() {
    while (out_.size() > start_) {
      const char32_t c = out_.back();
      if (c != U' ' && c != U'\t' && c != U'\n' && c != U'\r') break;
      out_.pop_back();
    }
  }

 private:
  std::u32string& out_;
  std::size_t start_;
};

// The clean-up's steps, each decided as soon as the characters it looks at have arrived:
// control and separator characters become spaces (CR, LF and TAB stay); a run of two or more
// spaces and tabs becomes one space; spaces next to a line break go; at most two line breaks in a
// row; white space at both ends goes. After the first step the only white space left is the
// space, TAB, CR and LF, so trimming strips just those.
template <typename Sink>
class TextCleaner {
 public:
  explicit TextCleaner(Sink& sink) : sink_(sink) {}

  void push(char32_t cp) { push(cp, char_facts(cp)); }
  void push(char32_t cp, CharFacts facts) {
    // Most characters change nothing: no blank waits, and the text has begun.
    if (facts.untouched() && blanks_ == 0 && started_) {
      after_break_ = false;
      breaks_ = 0;
      sink_.put(cp, facts);
      return;
    }
    if (facts.blanked()) {
      cp = U' ';
      facts = space_facts();
    }
    if (cp == U' ' || cp == U'\t') {
      if (blanks_ == 0) first_blank_ = cp;
      ++blanks_;
      return;
    }
    if (blanks_ > 0) {
      const char32_t blank = blanks_ >= 2 ? U' ' : first_blank_;
      blanks_ = 0;
      if (blank == U'\t' || (!after_break_ && cp != U'\n')) {
        breaks_ = 0;
        emit(blank, char_facts(blank));
      }
    }
    after_break_ = cp == U'\n';
    if (after_break_) {
      if (++breaks_ > 2) return;
    } else {
      breaks_ = 0;
    }
    emit(cp, facts);
  }

  // Forgets the text so far, for a new one.
  void reset() {
    blanks_ = 0;
    after_break_ = false;
    breaks_ = 0;
    started_ = false;
  }

  // Ends the text: pending blanks and the white space at its end go.
  void finish() {
    blanks_ = 0;
    sink_.trim_end();
  }

 private:
  static CharFacts space_facts() {
    static const CharFacts facts = char_facts(U' ');
    return facts;
  }

  void emit(char32_t cp, CharFacts facts) {
    if (!started_) {
      if (cp == U' ' || cp == U'\t' || cp == U'\n' || cp == U'\r') return;
      started_ = true;
    }
    sink_.put(cp, facts);
  }

  Sink& sink_;
  std::size_t blanks_ = 0;  // spaces and tabs waiting for the next other character
  char32_t first_blank_ = 0;
  bool after_break_ = false;  // the last other character was LF
  std::size_t breaks_ = 0;    // LFs in a row in what was kept
  bool started_ = false;      // something other than white space was kept
};

}  // namespace textimport
