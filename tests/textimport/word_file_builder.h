// Word 97-2003 files made by the test: a compound file (512-byte sectors, one allocation table,
// every stream in regular sectors) holding a WordDocument stream with its file information
// block and text, and a 1Table stream with the piece table.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Taking the bytes by shifts gives the low one first whatever the byte order of the machine.
inline std::string utf16le(const std::u16string& text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// Writes the low n bytes of value at offset at and fills any gap before them with zeros. Passing
// the current size as at therefore appends, which the tables below rely on. n must not exceed 8,
// the width of value.
inline void put_le(std::string& bytes, size_t at, std::uint64_t value, int n) {
  if (bytes.size() < at + static_cast<size_t>(n)) bytes.resize(at + static_cast<size_t>(n), '\0');
  for (int i = 0; i < n; ++i)
    bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Streams of the root storage, by name (ASCII).
inline std::string compound_file(const std::vector<std::pair<std::string, std::string>>& streams) {
  constexpr std::uint32_t kSector = 512;
  constexpr std::uint32_t kEnd = 0xFFFFFFFE;
  // Rounds up: 0 bytes take no sector, 512 take one and 513 take two.
  auto sectors_of = [](size_t size) { return static_cast<std::uint32_t>((size + kSector - 1) / kSector); };
  // A directory entry is 128 bytes and the root needs one too, so three streams fill exactly one
  // sector.
  const std::uint32_t directory_sectors = sectors_of(128 * (streams.size() + 1));
  std::uint32_t data_sectors = 0;
  for (const auto& s : streams) data_sectors += sectors_of(s.second.size());
  // Past 109 sectors of the allocation table, the rest of its list stands in sectors of its own.
  constexpr std::uint32_t kInHeader = 109;
  // The last of a list sector's 128 slots points to the next list sector, which leaves 127 for
  // entries.
  constexpr std::uint32_t kPerListSector = kSector / 4 - 1;
  std::uint32_t fat_sectors = 1;
  auto list_sectors = [&] {
    return fat_sectors <= kInHeader ? 0 : (fat_sectors - kInHeader + kPerListSector - 1) / kPerListSector;
  };
  // The table also has entries for its own sectors and those of its list, so its size depends on
  // itself and is raised until everything fits. With 16,390 directory and data sectors, 129 gives
  // 16,512 entries for 16,520 sectors and is too small; 130 gives 16,640 for 16,521.
  while (fat_sectors * (kSector / 4) < fat_sectors + list_sectors() + directory_sectors + data_sectors) {
    ++fat_sectors;
  }
  const std::uint32_t difat_sectors = list_sectors();

  // The position in this vector is the sector number, so entries must be added in the order in
  // which the sectors are written: table, list, directory, then the streams.
  std::vector<std::uint32_t> fat;
  for (std::uint32_t k = 0; k < fat_sectors; ++k) fat.push_back(0xFFFFFFFD);
  for (std::uint32_t k = 0; k < difat_sectors; ++k) fat.push_back(0xFFFFFFFC);
  // Reserves count sectors in a row and returns the first. Three sectors from 2 on get the entries
  // 3, 4 and the end mark. An empty stream takes none and starts at the end mark.
  auto chain = [&](std::uint32_t count) {
    const auto start = static_cast<std::uint32_t>(fat.size());
    for (std::uint32_t k = 0; k < count; ++k) fat.push_back(k + 1 == count ? kEnd : start + k + 1);
    return count == 0 ? kEnd : start;
  };
  const std::uint32_t directory_start = chain(directory_sectors);
  // Filled with zeros, so entries left over in the last sector read as unused.
  std::string directory(static_cast<size_t>(directory_sectors) * kSector, '\0');
  std::string data;
  auto entry = [&](size_t index, const std::string& name, int type, std::uint32_t start, std::uint64_t size,
                   std::uint32_t child, std::uint32_t right) {
    const size_t at = index * 128;
    for (size_t k = 0; k < name.size(); ++k)
      put_le(directory, at + 2 * k, static_cast<unsigned char>(name[k]), 2);
    // The length is in bytes and includes the closing zero: 14 for "1Table". The name field is 64
    // bytes, so a name may have at most 31 characters.
    put_le(directory, at + 0x40, 2 * (name.size() + 1), 2);
    directory[at + 0x42] = static_cast<char>(type);
    directory[at + 0x43] = 1;  // black
    put_le(directory, at + 0x44, 0xFFFFFFFF, 4);
    put_le(directory, at + 0x48, right, 4);
    put_le(directory, at + 0x4C, child, 4);
    put_le(directory, at + 0x74, start, 4);
    put_le(directory, at + 0x78, size, 8);
  };
  // The root points to entry 1, and each stream names the next as its right sibling, so a reader
  // that follows the siblings reaches them all.
  entry(0, "Root Entry", 5, kEnd, 0, streams.empty() ? 0xFFFFFFFF : 1, 0xFFFFFFFF);
  for (size_t k = 0; k < streams.size(); ++k) {
    const std::string& bytes = streams[k].second;
    // The chain is reserved in the same turn in which the bytes are added to data; doing the two
    // in different orders would make entries point at other streams' sectors. Padding fills the
    // last sector, while the entry keeps the true size.
    const std::uint32_t start = chain(sectors_of(bytes.size()));
    std::string padded = bytes;
    padded.resize(static_cast<size_t>(sectors_of(bytes.size())) * kSector, '\0');
    data += padded;
    entry(k + 1, streams[k].first, 2, start, bytes.size(), 0xFFFFFFFF,
          k + 1 < streams.size() ? static_cast<std::uint32_t>(k + 2) : 0xFFFFFFFF);
  }
  while (fat.size() % (kSector / 4) != 0) fat.push_back(0xFFFFFFFF);

  // The header takes one sector's space but has no number; sector 0 comes right after it. Sizes
  // are given as powers of two: 9 stands for 512-byte sectors, 6 for 64-byte mini sectors.
  std::string file(kSector, '\0');
  file.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  put_le(file, 0x18, 0x3E, 2);
  put_le(file, 0x1A, 3, 2);
  put_le(file, 0x1C, 0xFFFE, 2);
  put_le(file, 0x1E, 9, 2);
  put_le(file, 0x20, 6, 2);
  put_le(file, 0x2C, fat_sectors, 4);
  put_le(file, 0x30, directory_start, 4);
  put_le(file, 0x38, 0, 4);  // no stream in the mini stream
  put_le(file, 0x3C, kEnd, 4);
  // The list sectors follow the table directly, so the first has the number fat_sectors.
  put_le(file, 0x44, difat_sectors > 0 ? fat_sectors : kEnd, 4);
  put_le(file, 0x48, difat_sectors, 4);
  // The table's sectors are numbered from 0, so slot k simply holds k; unused slots are marked
  // free.
  for (size_t k = 0; k < kInHeader; ++k) put_le(file, 0x4C + 4 * k, k < fat_sectors ? k : 0xFFFFFFFF, 4);
  // The count above is the smallest that fits, so the padded table fills exactly fat_sectors
  // sectors.
  for (std::uint32_t v : fat) put_le(file, file.size(), v, 4);
  // With 130 table sectors, the one list sector names 109 to 129, marks its other slots free and
  // closes with the end mark.
  for (std::uint32_t k = 0; k < difat_sectors; ++k) {
    for (std::uint32_t e = 0; e < kPerListSector; ++e) {
      const std::uint32_t index = kInHeader + k * kPerListSector + e;
      put_le(file, file.size(), index < fat_sectors ? index : 0xFFFFFFFF, 4);
    }
    put_le(file, file.size(), k + 1 < difat_sectors ? fat_sectors + k + 1 : kEnd, 4);
  }
  return file + directory + data;
}

struct WordPiece {
  std::string bytes;  // 8-bit characters, or UTF-16LE
  bool eight_bit;
};

struct WordFile {
  std::vector<WordPiece> pieces;
  // Language of the document, on which the reading of 8-bit pieces can depend.
  std::uint16_t lid = 0x0409;
  // Extra flag bits; word_file always adds the one that selects the 1Table stream.
  std::uint16_t flags = 0;
  std::uint16_t fib_version = 0x00C1;
  // The length of the main text; every piece's characters when not given.
  std::int64_t text_length = -1;
};

inline std::string word_file(const WordFile& w) {
  // The first 1024 bytes hold the file information block, so the text starts at offset 1024.
  std::string document(1024, '\0');
  put_le(document, 0, 0xA5EC, 2);
  put_le(document, 2, w.fib_version, 2);
  put_le(document, 6, w.lid, 2);
  put_le(document, 0x0A, w.flags | 0x0200, 2);  // the piece table in 1Table
  // These three are counts for the parts that follow them: 14 two-byte values, 22 four-byte values
  // and 93 pairs of offset and length. They fit the fixed offsets used here: 0x22 + 28 = 0x3E and
  // 0x40 + 88 = 0x98.
  put_le(document, 0x20, 14, 2);
  put_le(document, 0x3E, 22, 2);
  put_le(document, 0x98, 93, 2);
  std::string table(1, '\x02');
  std::string plc;
  std::uint32_t cp = 0;
  std::vector<std::uint32_t> fcs;
  // Positions count characters, not bytes, so a 16-bit piece advances by half its size.
  for (const WordPiece& p : w.pieces) {
    put_le(plc, plc.size(), cp, 4);
    cp += static_cast<std::uint32_t>(p.eight_bit ? p.bytes.size() : p.bytes.size() / 2);
    const auto at = static_cast<std::uint32_t>(document.size());
    // An 8-bit piece is marked by bit 30 and stores its offset doubled: text at 1024 gives
    // 0x40000800. A 16-bit piece stores the plain offset.
    fcs.push_back(p.eight_bit ? (at * 2) | 0x40000000 : at);
    document += p.bytes;
  }
  // The closing position ends the last piece; n pieces need n + 1 positions before their 8-byte
  // descriptors.
  put_le(plc, plc.size(), cp, 4);
  for (std::uint32_t fc : fcs) {
    put_le(plc, plc.size(), 0, 2);
    put_le(plc, plc.size(), fc, 4);
    put_le(plc, plc.size(), 0, 2);
  }
  // The length goes after the one-byte marker 0x02, growing table to 5 bytes before the pieces are
  // added.
  put_le(table, 1, plc.size(), 4);
  table += plc;
  put_le(document, 0x4C, w.text_length < 0 ? cp : static_cast<std::uint64_t>(w.text_length), 4);
  // Pair 33 of the offsets and lengths locates the piece table: offset 0 of the table stream, and
  // its whole size.
  put_le(document, 0x9A + 33 * 8, 0, 4);
  put_le(document, 0x9A + 33 * 8 + 4, table.size(), 4);
  return compound_file({{"WordDocument", document},
                        {"1Table", table},
                        {"\x01"
                         "CompObj",
                         "MSWordDoc"}});
}

}  // namespace testsupport
