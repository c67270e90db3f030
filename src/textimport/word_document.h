// The text of a Word 97-2003 document read from the file itself: the WordDocument stream of the
// compound file through its piece table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace textimport {

// The main text as UTF-8 (8-bit pieces in the code page of the document's language, 16-bit
// pieces as UTF-16LE), paragraphs as line breaks and table cells as tabs; field instructions
// are left out, their results kept. Nullopt for bytes that are no Word 97-2003 document, an
// encrypted one, or one whose structure is damaged.
std::optional<std::string> read_word_document_text(std::string_view bytes);

}  // namespace textimport
