/*
 * Opens a compound file held in memory and hands out whole streams by name. The constructor parses
 * in an order that later steps depend on: the sector size, the allocation table, the directory
 * chained through it, then the mini table and the mini stream, both read like ordinary streams. A
 * lookup walks the directory tree from the root's child, and the size of the stream found decides
 * whether its chain runs through regular or mini sectors.
 */
#include "textimport/compound_file.h"

#include <algorithm>

namespace textimport {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
// Stands in left, right or child where an entry has no such neighbour.
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::string_view kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr std::size_t kHeaderDifatEntries = 109;

char16_t ascii_lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool same_name(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

}  // namespace

std::uint16_t le16_at(std::string_view b, std::size_t at) {
  // Comparing by subtraction keeps a large offset from wrapping round and passing the check. The
  // casts to unsigned char below keep bytes from 0x80 up from being sign-extended: D0 CF reads as
  // 0xCFD0.
  if (at > b.size() || b.size() - at < 2) throw CompoundFileError("structure past the end of its bytes");
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1])
                                                                            << 8);
}

std::uint32_t le32_at(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(le16_at(b, at)) | static_cast<std::uint32_t>(le16_at(b, at + 2)) << 16;
}

bool CompoundFile::has_signature(std::string_view bytes) {
  return bytes.starts_with(kSignature);
}

CompoundFile::CompoundFile(std::string_view bytes) : bytes_(bytes) {
  if (!has_signature(bytes) || bytes.size() < 512) throw CompoundFileError("no compound file");
  const std::uint16_t shift = le16_at(bytes, 0x1E);
  const std::uint16_t mini_shift = le16_at(bytes, 0x20);
  if ((shift != 9 && shift != 12) || mini_shift != 6) throw CompoundFileError("unknown sector size");
  // Shift 9 gives 512 bytes and shift 12 gives 4096. This must be set before the first call of
  // sector_count() or sector(), as both calculate with it.
  sector_size_ = 1u << shift;
  mini_sector_size_ = 1u << mini_shift;
  mini_cutoff_ = le32_at(bytes, 0x38);

  // The allocation table's own sectors: 109 listed in the header, the rest in a chain of
  // sectors each of which ends with the index of the next.
  const std::uint32_t fat_sectors = le32_at(bytes, 0x2C);
  // The count comes from the file and later sets how much is reserved for fat_, so it is held
  // against the real number of sectors first.
  if (fat_sectors > sector_count()) throw CompoundFileError("allocation table larger than the file");
  std::vector<std::uint32_t> fat_index;
  for (std::size_t k = 0; k < kHeaderDifatEntries && fat_index.size() < fat_sectors; ++k) {
    fat_index.push_back(le32_at(bytes, 0x4C + 4 * k));
  }
  std::uint32_t difat = le32_at(bytes, 0x44);
  // The last four bytes are the link, so a 512-byte sector lists 127 table sectors and a 4096-byte
  // one 1023.
  const std::uint32_t per_difat = sector_size_ / 4 - 1;
  for (std::uint32_t hops = 0; fat_index.size() < fat_sectors; ++hops) {
    if (difat > kMaxRegularSector || hops > sector_count()) throw CompoundFileError("broken allocation list");
    const std::string_view s = sector(difat);
    for (std::uint32_t k = 0; k < per_difat && fat_index.size() < fat_sectors; ++k) {
      fat_index.push_back(le32_at(s, 4 * k));
    }
    difat = le32_at(s, 4 * per_difat);
  }
  fat_.reserve(static_cast<std::size_t>(fat_sectors) * (sector_size_ / 4));
  for (std::uint32_t index : fat_index) {
    const std::string_view s = sector(index);
    for (std::uint32_t k = 0; k < sector_size_ / 4; ++k) fat_.push_back(le32_at(s, 4 * k));
  }

  std::string directory;
  // The header value used here is only a start sector, so the chain is followed to its end mark,
  // with the sector count as the upper limit.
  for (std::uint32_t index : chain(le32_at(bytes, 0x30), fat_, sector_count())) directory += sector(index);
  for (std::size_t at = 0; at + 128 <= directory.size(); at += 128) {
    const std::string_view raw(directory.data() + at, 128);
    Entry e;
    // The length is in bytes and is capped at the 64 the name field holds. A zero unit ends the
    // name earlier: length 10 for a four-letter name covers the letters and a terminator, which is
    // dropped.
    const std::uint16_t name_bytes = std::min<std::uint16_t>(le16_at(raw, 0x40), 64);
    for (std::size_t k = 0; k + 1 < name_bytes; k += 2) {
      const char16_t c = le16_at(raw, k);
      if (c == 0) break;
      e.name += c;
    }
    e.type = static_cast<std::uint8_t>(raw[0x42]);
    e.left = le32_at(raw, 0x44);
    e.right = le32_at(raw, 0x48);
    e.child = le32_at(raw, 0x4C);
    e.start = le32_at(raw, 0x74);
    e.size = le32_at(raw, 0x78);
    // Version 3 files may leave garbage in the size's high half.
    if (sector_size_ == 4096) e.size |= std::uint64_t{le32_at(raw, 0x7C)} << 32;
    // Entries of every type are kept, unused ones too, because left, right and child are indexes
    // into this list and would point at the wrong entry if one were skipped.
    entries_.push_back(std::move(e));
  }
  // Entry 0 must be the root: its child starts the lookup and its start and size locate the mini
  // stream.
  if (entries_.empty() || entries_[0].type != 5) throw CompoundFileError("no root storage");

  const std::uint32_t mini_fat_start = le32_at(bytes, 0x3C);
  const std::uint32_t mini_fat_sectors = le32_at(bytes, 0x40);
  if (mini_fat_sectors > 0 && mini_fat_start <= kMaxRegularSector) {
    // read_chain follows fat_, so the allocation table has to be complete by now.
    const std::string table = read_chain(mini_fat_start, std::uint64_t{mini_fat_sectors} * sector_size_);
    for (std::size_t at = 0; at + 4 <= table.size(); at += 4) mini_fat_.push_back(le32_at(table, at));
  }
  const Entry& root = entries_[0];
  if (root.start <= kMaxRegularSector && root.size > 0) mini_stream_ = read_chain(root.start, root.size);
}

std::uint32_t CompoundFile::sector_count() const {
  // The header takes the first sector's room; a last sector may be cut short.
  const std::size_t after_header = bytes_.size() > sector_size_ ? bytes_.size() - sector_size_ : 0;
  // Rounds up so that a cut last sector counts: a 1300-byte file with 512-byte sectors has 788
  // bytes after the header and so 2 sectors, the second holding 276 bytes.
  return static_cast<std::uint32_t>(
      std::min<std::size_t>((after_header + sector_size_ - 1) / sector_size_, kMaxRegularSector));
}

std::string_view CompoundFile::sector(std::uint32_t index) const {
  // Sector 0 starts right after the header's room, so index 3 with 512-byte sectors starts at byte
  // 2048. The product is taken in 64 bits because a large index would overflow 32.
  const std::uint64_t at = (std::uint64_t{index} + 1) * sector_size_;
  if (index > kMaxRegularSector || at + sector_size_ > bytes_.size()) {
    // The last sector of a file may be cut short; what is there is read.
    if (index <= kMaxRegularSector && at < bytes_.size()) return bytes_.substr(static_cast<std::size_t>(at));
    throw CompoundFileError("sector outside the file");
  }
  return bytes_.substr(static_cast<std::size_t>(at), sector_size_);
}

std::vector<std::uint32_t> CompoundFile::chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                               std::uint64_t limit) const {
  std::vector<std::uint32_t> sectors;
  std::vector<bool> seen(table.size());
  // Stops at the end mark or after limit sectors, whichever comes first, so a chain longer than
  // needed is no error. With limit 0 the start is not even looked at, which lets an empty stream
  // hold any start value.
  for (std::uint32_t at = start; at != kEndOfChain && sectors.size() < limit;) {
    // This also catches special markers other than the end mark, since their values lie beyond the
    // table.
    if (at >= table.size()) throw CompoundFileError("chain leaves the allocation table");
    if (seen[at]) throw CompoundFileError("chain runs in a circle");
    seen[at] = true;
    sectors.push_back(at);
    at = table[at];
  }
  return sectors;
}

std::string CompoundFile::read_chain(std::uint32_t start, std::uint64_t size) const {
  const std::uint64_t needed = (size + sector_size_ - 1) / sector_size_;
  if (needed > sector_count()) throw CompoundFileError("stream larger than the file");
  std::string out;
  out.reserve(static_cast<std::size_t>(size));
  for (std::uint32_t index : chain(start, fat_, needed)) out += sector(index);
  // Happens when the chain ends early or its last sector is cut. Otherwise the sectors usually
  // hold more than size bytes, and the padding is trimmed off below.
  if (out.size() < size) throw CompoundFileError("stream cut short");
  out.resize(static_cast<std::size_t>(size));
  return out;
}

std::string CompoundFile::read_mini_chain(std::uint32_t start, std::uint64_t size) const {
  const std::uint64_t needed = (size + mini_sector_size_ - 1) / mini_sector_size_;
  std::string out;
  for (std::uint32_t index : chain(start, mini_fat_, needed)) {
    // Mini sectors are numbered from the start of the mini stream with no header before them, so
    // index 3 starts at byte 192, unlike in sector().
    const std::uint64_t at = std::uint64_t{index} * mini_sector_size_;
    if (at + mini_sector_size_ > mini_stream_.size())
      throw CompoundFileError("mini sector outside the stream");
    out.append(mini_stream_, static_cast<std::size_t>(at), mini_sector_size_);
  }
  if (out.size() < size) throw CompoundFileError("stream cut short");
  out.resize(static_cast<std::size_t>(size));
  return out;
}

// Visits the tree without relying on its sort order. The child of a visited entry is not followed,
// so streams inside nested storages are not found. The pointer returned points into entries_.
const CompoundFile::Entry* CompoundFile::find_root_child(std::u16string_view name) const {
  // The children of a storage form a tree through left and right; each entry is visited once.
  std::vector<std::uint32_t> pending = {entries_[0].child};
  std::vector<bool> seen(entries_.size());
  while (!pending.empty()) {
    const std::uint32_t at = pending.back();
    pending.pop_back();
    if (at == kNoStream || at >= entries_.size() || seen[at]) continue;
    seen[at] = true;
    const Entry& e = entries_[at];
    if (e.type == 2 && same_name(e.name, name)) return &e;
    pending.push_back(e.left);
    pending.push_back(e.right);
  }
  return nullptr;
}

bool CompoundFile::has_root_stream(std::u16string_view name) const {
  return find_root_child(name) != nullptr;
}

std::string CompoundFile::root_stream(std::u16string_view name) const {
  const Entry* e = find_root_child(name);
  if (e == nullptr) throw CompoundFileError("no such stream");
  // With a cutoff of 4096, a stream of 4095 bytes lies in mini sectors and one of 4096 bytes in
  // regular ones. The start index counts in a different unit in each case, so the choice must come
  // before the read.
  if (e->size < mini_cutoff_) return read_mini_chain(e->start, e->size);
  return read_chain(e->start, e->size);
}

}  // namespace textimport
