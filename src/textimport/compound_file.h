// The streams of a compound file (the container of Word 97-2003 documents): its sectors, the
// allocation tables that chain them, and the directory that names the streams.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace textimport {

// The bytes are no compound file, or a damaged one.
class CompoundFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The little-endian numbers of the format; CompoundFileError past the end of the bytes.
std::uint16_t le16_at(std::string_view bytes, std::size_t at);
std::uint32_t le32_at(std::string_view bytes, std::size_t at);

// Reads from bytes the caller keeps alive. Every chain and size is checked against the file, so
// damaged input ends in CompoundFileError, never a read outside the bytes or an endless loop.
class CompoundFile {
 public:
  explicit CompoundFile(std::string_view bytes);

  static bool has_signature(std::string_view bytes);

  // The whole stream of that name among the root storage's children (compared ignoring ASCII
  // letter case, as the format does); CompoundFileError when there is none.
  std::string root_stream(std::u16string_view name) const;
  bool has_root_stream(std::u16string_view name) const;

 private:
  struct Entry {
    std::u16string name;
    std::uint8_t type = 0;
    std::uint32_t left = 0, right = 0, child = 0;
    std::uint32_t start = 0;
    std::uint64_t size = 0;
  };

  std::uint32_t sector_count() const;
  std::string_view sector(std::uint32_t index) const;
  std::vector<std::uint32_t> chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                   std::uint64_t limit) const;
  std::string read_chain(std::uint32_t start, std::uint64_t size) const;
  std::string read_mini_chain(std::uint32_t start, std::uint64_t size) const;
  const Entry* find_root_child(std::u16string_view name) const;

  std::string_view bytes_;
  std::uint32_t sector_size_ = 512;
  std::uint32_t mini_sector_size_ = 64;
  std::uint32_t mini_cutoff_ = 4096;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::vector<Entry> entries_;
  std::string mini_stream_;
};

}  // namespace textimport
