/*
 * Checks which text extract_docx_values takes from a .docx package and in what order. Each test
 * puts together the XML of the parts as strings, the fixture writes them into a zip archive in its
 * temporary directory, and the extractor reads that archive back. Besides the choice of parts and
 * paragraphs, the tests fix the line between an empty result and a ValidationError.
 */
#include "textimport/docx_extract.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/errors.h"
#include "support/temp_dir.h"
#include "textimport/zip_builder.h"

namespace {

using textimport::extract_docx_values;
using Values = std::vector<std::string>;

const std::string kNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Wraps body in a root element and binds the w prefix to ns, so a test can keep the same tags and
// change only the namespace behind them. The v prefix is needed for the text box shapes.
std::string part(const std::string& root, const std::string& body, const std::string& ns = kNs) {
  return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:)" + root + R"( xmlns:w=")" + ns +
         R"(" xmlns:v="urn:schemas-microsoft-com:vml">)" + body + "</w:" + root + ">";
}

std::string paragraph(const std::string& runs) {
  return "<w:p>" + runs + "</w:p>";
}

class DocxExtract : public testing::Test {
 protected:
  // Each call writes to the same file name, so a test can extract several packages in turn.
  Values extract(const testsupport::ZipEntries& entries) {
    testsupport::write_zip(dir_ / "doc.docx", entries);
    return extract_docx_values(dir_ / "doc.docx");
  }
  testsupport::TempDir dir_;
};

TEST_F(DocxExtract, ReadsParagraphsOfTheDocumentHeadersAndFootersInArchiveOrder) {
  // Runs of one paragraph are joined with nothing for the tab, giving "HelloWorld". Empty and
  // blank paragraphs give no value. Inserted and linked runs count, while deleted text and field
  // instructions do not, hence "newlink".
  const std::string document = part(
      "document",
      "<w:body>" + paragraph("<w:r><w:t>Hello</w:t></w:r><w:r><w:tab/><w:t>World</w:t></w:r>") +
          paragraph("") + paragraph(R"(<w:r><w:t xml:space="preserve">   </w:t></w:r>)") +
          paragraph(
              "<w:ins><w:r><w:t>new</w:t></w:r></w:ins><w:del><w:r><w:delText>old</w:delText></w:r></w:del>"
              "<w:r><w:instrText>PAGE</w:instrText></w:r><w:hyperlink><w:r><w:t>link</w:t></w:r></"
              "w:hyperlink>") +
          "<w:tbl><w:tr><w:tc>" + paragraph("<w:r><w:t>cell one</w:t></w:r>") +
          paragraph("<w:r><w:t>cell two</w:t></w:r>") + "</w:tc></w:tr></w:tbl>" +
          // An anchored text box: the outer paragraph holds the inner one's text, which follows on its own.
          paragraph("<w:r><w:t>before</w:t></w:r><w:r><w:pict><v:shape><v:textbox><w:txbxContent>" +
                    paragraph("<w:r><w:t>boxed</w:t></w:r>") +
                    "</w:txbxContent></v:textbox></v:shape></w:pict></w:r><w:r><w:t>after</w:t></w:r>") +
          "</w:body>");
  // The header stands before the document and the footer after it, and the values keep that order.
  // Footnotes, the capitalised Footer1.xml and header.xml without a number are passed over.
  const Values values = extract({
      {"word/header1.xml", part("hdr", paragraph("<w:r><w:t>页眉</w:t></w:r>"))},
      {"word/footnotes.xml", part("footnotes", paragraph("<w:r><w:t>footnote</w:t></w:r>"))},
      {"word/document.xml", document},
      {"word/Footer1.xml", part("ftr", paragraph("<w:r><w:t>capital</w:t></w:r>"))},
      {"word/footer12.xml", part("ftr", paragraph("<w:r><w:t>页脚</w:t></w:r>"))},
      {"word/header.xml", part("hdr", paragraph("<w:r><w:t>no digits</w:t></w:r>"))},
  });
  EXPECT_EQ(values, (Values{"页眉", "HelloWorld", "newlink", "cell one", "cell two", "beforeboxedafter",
                            "boxed", "页脚"}));
}

// Elements are matched by namespace URI, not by prefix: the tags look the same here, yet nothing
// is found and no error is raised.
TEST_F(DocxExtract, MatchesOnlyTheTransitionalNamespace) {
  const std::string strict = part("document", paragraph("<w:r><w:t>strict</w:t></w:r>"),
                                  "http://purl.oclc.org/ooxml/wordprocessingml/main");
  EXPECT_TRUE(extract({{"word/document.xml", strict}}).empty());
}

TEST_F(DocxExtract, IsEmptyWithoutATextPart) {
  EXPECT_TRUE(extract({{"word/styles.xml", part("styles", "")}}).empty());
}

TEST_F(DocxExtract, FailsOnAPartThatIsNotWellFormed) {
  // The first part leaves w:p unclosed. The second has balanced tags but never declares the w
  // prefix, which is an error only to a parser that handles namespaces.
  EXPECT_THROW(extract({{"word/document.xml", "<w:document xmlns:w=\"x\"><w:p></w:document>"}}),
               ValidationError);
  EXPECT_THROW(extract({{"word/document.xml", "<w:document><w:p/></w:document>"}}), ValidationError)
      << "an unbound prefix";
}

}  // namespace
