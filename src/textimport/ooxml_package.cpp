#include "textimport/ooxml_package.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <exception>
#include <memory>

#include "config/errors.h"

namespace textimport {

namespace {

std::string path_text(const std::filesystem::path& path) {
  std::u8string u8 = path.u8string();
  return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

bool is_file_system_error(int code) {
  return code == ZIP_ER_OPEN || code == ZIP_ER_NOENT || code == ZIP_ER_READ || code == ZIP_ER_SEEK ||
         code == ZIP_ER_TELL;
}

struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

ZipPackage::ZipPackage(const std::filesystem::path& path, std::uint64_t entry_limit)
    : path_(path), entry_limit_(entry_limit) {
  int code = 0;
  // libzip takes the name as UTF-8, on Windows too.
  archive_ = zip_open(path_text(path).c_str(), ZIP_RDONLY, &code);
  if (archive_ == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const std::string reason = zip_error_strerror(&error);
    const int system_code = zip_error_code_system(&error);
    zip_error_fini(&error);
    if (is_file_system_error(code)) {
      throw OsError("无法读取文件：" + path_text(path) + "（" + reason + "）", "zip_open",
                    static_cast<std::uint32_t>(system_code));
    }
    throw ValidationError("不是有效的 ZIP 压缩包：" + path_text(path) + "（" + reason + "）");
  }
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
    throw ValidationError("文件中的 " + name + " 解压后超过 " + size_limit_text(entry_limit_) +
                          "，无法导入：" + path_text(path_));
  };
  auto broken = [&](const char* reason) {
    throw ValidationError("无法解压文件中的 " + name + "：" + path_text(path_) + "（" + reason + "）");
  };
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, index, 0, &stat) != 0) broken(zip_strerror(archive_));
  const bool size_known = (stat.valid & ZIP_STAT_SIZE) != 0;
  if (size_known && stat.size > entry_limit_) refuse();

  std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive_, index, 0));
  if (!file) broken(zip_strerror(archive_));
  std::string bytes;
  // The directory's size is only a hint: a forged one must not make us allocate.
  if (size_known) bytes.reserve(static_cast<size_t>(stat.size));
  std::string chunk(1 << 16, '\0');
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), chunk.data(), chunk.size());
    if (got < 0) broken(zip_file_strerror(file.get()));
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
      throw ValidationError("文件中的 " + part_name + " 不是格式正确的 XML（第 " +
                            std::to_string(XML_GetCurrentLineNumber(parser.get())) + " 行）：" +
                            XML_ErrorString(XML_GetErrorCode(parser.get())));
    }
    offset += length;
  } while (offset < xml.size());
}

}  // namespace textimport
