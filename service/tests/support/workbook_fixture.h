#pragma once
// Workbooks for reader tests, laid out as spreadsheet programs save them: a workbook part naming
// its sheets through relationships, a style sheet whose cell formats say which numbers are dates,
// shared strings, and worksheets whose rows hold only the cells written. Each part is given, so a
// test can also break one.
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace tovrel::testing {

// A real .xlsx archive of the given parts.
inline std::string zip_of(const std::vector<std::pair<std::string, std::string>>& parts) {
  const auto path = std::filesystem::temp_directory_path() / ("tovrel-xlsx-test-" + std::to_string(::getpid()) + ".zip");
  zipFile zf = zipOpen64(path.c_str(), 0);
  for (const auto& [name, content] : parts) {
    zip_fileinfo info{};
    zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1);
    zipWriteInFileInZip(zf, content.data(), static_cast<unsigned>(content.size()));
    zipCloseFileInZip(zf);
  }
  zipClose(zf, nullptr);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

// One part of an .xlsx archive (an export, say), or "" when it has none.
inline std::string part_of(const std::string& archive, const std::string& member) {
  const auto path = std::filesystem::temp_directory_path() / ("tovrel-xlsx-read-" + std::to_string(::getpid()) + ".zip");
  std::ofstream(path, std::ios::binary) << archive;
  std::string out;
  if (unzFile uf = unzOpen64(path.c_str())) {
    if (unzLocateFile(uf, member.c_str(), 1) == UNZ_OK && unzOpenCurrentFile(uf) == UNZ_OK) {
      char buffer[4096];
      for (int n; (n = unzReadCurrentFile(uf, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
      unzCloseCurrentFile(uf);
    }
    unzClose(uf);
  }
  std::filesystem::remove(path);
  return out;
}

inline const std::string kSharedStrings =
    R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<si><t>SKU</t></si><si><t>品名</t><rPh sb="0" eb="1"><t>ひんめい</t></rPh></si>)"
    R"(<si><r><t>蓝牙</t></r><r><t>耳机</t></r></si></sst>)";

inline std::string sheet_xml(const std::string& rows) {
  return R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
         rows + "</sheetData></worksheet>";
}

// An inline text cell, as programs that write no shared strings give it.
inline std::string text_cell(const std::string& ref, const std::string& text) {
  return R"(<c r=")" + ref + R"(" t="inlineStr"><is><t>)" + text + "</t></is></c>";
}

struct SheetPart {
  std::string name;
  std::string rows;  // the <row> elements
};

// Cell styles (the s attribute): 0 general; 1 the built-in day format (14); 2 day and time (22);
// 3 a custom "yyyy/m/d h:mm"; 4 a custom money format; 5 a Chinese date (built-in 31); 6 a time of
// day (20). Shared strings are kSharedStrings.
inline std::string workbook_of(const std::vector<SheetPart>& sheets, bool date1904 = false) {
  std::string book = R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
                     R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)";
  book += date1904 ? R"(<workbookPr date1904="1"/>)" : "<workbookPr/>";
  book += "<sheets>";
  std::string rels = R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  std::vector<std::pair<std::string, std::string>> parts;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    book += R"(<sheet name=")" + sheets[i].name + R"(" sheetId=")" + n + R"(" r:id="rId)" + n + R"("/>)";
    rels += R"(<Relationship Id="rId)" + n + R"(" Type="worksheet" Target="worksheets/sheet)" + n + R"(.xml"/>)";
    parts.emplace_back("xl/worksheets/sheet" + n + ".xml", sheet_xml(sheets[i].rows));
  }
  book += "</sheets></workbook>";
  rels += "</Relationships>";
  const std::string styles =
      R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy/m/d\ h:mm;@"/>)"
      R"x(<numFmt numFmtId="165" formatCode="#,##0.00_);[Red]\(#,##0.00\)"/></numFmts>)x"
      R"(<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>)"
      R"(<cellXfs count="7"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/><xf numFmtId="22"/>)"
      R"(<xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="31"/><xf numFmtId="20"/></cellXfs></styleSheet>)";
  parts.insert(parts.begin(), {{"xl/workbook.xml", book}, {"xl/_rels/workbook.xml.rels", rels}, {"xl/styles.xml", styles},
                               {"xl/sharedStrings.xml", kSharedStrings}});
  return zip_of(parts);
}

}  // namespace tovrel::testing
