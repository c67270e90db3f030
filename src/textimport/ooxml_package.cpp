#include "textimport/ooxml_package.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <system_error>

#include "config/errors.h"
#include "config/path_text.h"

namespace textimport {

namespace {

std::string path_text(const std::filesystem::path& path) {
  std::u8string u8 = path.u8string();
  return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// False too when the system will not tell, which is a failure of the file system as well.
bool file_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// OsError for a failure of the file system, ValidationError with libzip's own text for any other.
[[noreturn]] void throw_zip_error(zip_error_t* error, const std::filesystem::path& path,
                                  const std::string& validation_prefix, const char* call) {
  const std::string reason = zip_error_strerror(error);
  const int system_code = zip_error_code_system(error);
  if (zip_failure_is_file_system(zip_error_code_zip(error), zip_error_system_type(error), system_code,
                                 file_exists(path))) {
    throw OsError("无法读取文件：" + config::shown_path(path) + "（" + reason + "）", call,
                  static_cast<std::uint32_t>(system_code));
  }
  throw ValidationError(validation_prefix + config::shown_path(path) + "（" + reason + "）");
}

}  // namespace

bool zip_failure_is_file_system(int zip_code, int system_type, int system_code, bool file_exists) {
  // libzip's "no such file" also stands for a missing entry or a directory pointing nowhere.
  if (zip_code == ZIP_ER_NOENT) return !file_exists;
  if (zip_code == ZIP_ER_OPEN) return true;
  // Seeking in a regular file fails only for an offset taken from the archive: one past the
  // end, or too large for the system (a damaged ZIP64 locator), is the archive's fault.
  if (zip_code == ZIP_ER_SEEK) return !file_exists;
  return system_type == ZIP_ET_SYS && system_code != 0;
}

ZipPackage::ZipPackage(const std::filesystem::path& path, std::uint64_t entry_limit)
    : path_(path), entry_limit_(entry_limit) {
  zip_error_t error;
  zip_error_init(&error);
  // libzip takes the name as UTF-8, on Windows too. A source of our own keeps the system error,
  // which zip_open's bare code loses.
  zip_source_t* source = zip_source_file_create(path_text(path).c_str(), 0, -1, &error);
  if (source != nullptr) archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive_ == nullptr) {
    zip_source_free(source);
    try {
      throw_zip_error(&error, path, "不是有效的 ZIP 压缩包：", "zip_open");
    } catch (...) {
      zip_error_fini(&error);
      throw;
    }
  }
  zip_error_fini(&error);
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  names_.reserve(static_cast<size_t>(std::max<zip_int64_t>(count, 0)));
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0);
    names_.emplace_back(name != nullptr ? name : "");
  }
}

ZipPackage::~ZipPackage() {
  zip_discard(archive_);
}

std::string ZipPackage::read(std::size_t index) const {
  const std::string& name = names_.at(index);
  auto refuse = [&] {
    throw ValidationError("文件中的 " + config::shown_text(name) + " 解压后超过 " +
                          size_limit_text(entry_limit_) + "，无法导入：" + config::shown_path(path_));
  };
  const std::string broken_prefix = "无法解压文件中的 " + name + "：";
  auto broken = [&](zip_error_t* error) { throw_zip_error(error, path_, broken_prefix, "zip_fread"); };
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, index, 0, &stat) != 0) broken(zip_get_error(archive_));
  const bool size_known = (stat.valid & ZIP_STAT_SIZE) != 0;
  if (size_known && stat.size > entry_limit_) refuse();

  std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive_, index, 0));
  if (!file) broken(zip_get_error(archive_));
  std::string bytes;
  // The directory's size is only a hint: a forged one must not make us allocate.
  if (size_known) bytes.reserve(static_cast<size_t>(stat.size));
  std::string chunk(1 << 16, '\0');
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), chunk.data(), chunk.size());
    if (got < 0) broken(zip_file_get_error(file.get()));
    if (got == 0) break;
    if (bytes.size() + static_cast<std::uint64_t>(got) > entry_limit_) refuse();
    bytes.append(chunk.data(), static_cast<size_t>(got));
  }
  return bytes;
}

namespace {

struct ParseState {
  XML_Parser parser;
  const XmlPartEvents* events;
  // Per open element: whether a child has started, which ends its leading text.
  std::vector<bool> had_child;
  // An exception must not unwind through expat's C frames: it is kept and thrown after.
  std::exception_ptr failure;
};

template <typename F>
void guarded(ParseState* state, F&& f) {
  try {
    f();
  } catch (...) {
    state->failure = std::current_exception();
    XML_StopParser(state->parser, XML_FALSE);
  }
}

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* state = static_cast<ParseState*>(data);
  guarded(state, [&] {
    if (!state->had_child.empty()) state->had_child.back() = true;
    state->had_child.push_back(false);
    state->events->start(name, attributes);
  });
}

void XMLCALL on_end(void* data, const XML_Char* name) {
  auto* state = static_cast<ParseState*>(data);
  guarded(state, [&] {
    state->had_child.pop_back();
    state->events->end(name);
  });
}

void XMLCALL on_text(void* data, const XML_Char* text, int length) {
  auto* state = static_cast<ParseState*>(data);
  if (state->had_child.empty() || state->had_child.back()) return;
  guarded(state, [&] { state->events->text(std::string_view(text, static_cast<size_t>(length))); });
}

struct ParserFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

void parse_xml_part(std::string_view xml, const std::string& part_name, const XmlPartEvents& events) {
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreateNS(nullptr, kXmlNamespaceSeparator));
  if (!parser) throw std::bad_alloc();
  ParseState state{parser.get(), &events, {}, nullptr};
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), on_start, on_end);
  XML_SetCharacterDataHandler(parser.get(), on_text);
  // Fed in pieces: expat takes an int length.
  constexpr size_t kPiece = size_t{1} << 20;
  size_t offset = 0;
  do {
    const size_t length = std::min(kPiece, xml.size() - offset);
    const bool last = offset + length == xml.size();
    if (XML_Parse(parser.get(), xml.data() + offset, static_cast<int>(length), last ? 1 : 0) !=
        XML_STATUS_OK) {
      if (state.failure) std::rethrow_exception(state.failure);
      throw ValidationError("文件中的 " + config::shown_text(part_name) + " 不是格式正确的 XML（第 " +
                            std::to_string(XML_GetCurrentLineNumber(parser.get())) + " 行）：" +
                            XML_ErrorString(XML_GetErrorCode(parser.get())));
    }
    offset += length;
  } while (offset < xml.size());
}

}  // namespace textimport
