// The readers of outside files: what reads, and a table of malformed inputs that must be refused
// with a reason rather than read wrongly.
#include <gtest/gtest.h>

#include <minizip/zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "migration/download_file.h"
#include "migration/source_time.h"
#include "migration/tabular_file.h"

namespace tovrel::migration {
namespace {

Table must_read(std::string_view text, const ReadLimits& limits = {}) {
  auto table = read_delimited(text, limits);
  EXPECT_TRUE(table) << (table ? "" : table.error().message);
  return table ? *table : Table{};
}

TEST(DelimitedFile, DelimiterComesFromTheHeaderLine) {
  struct Case {
    const char* text;
    std::vector<std::string> headers;
    std::vector<std::string> first;
  };
  for (const auto& c : std::vector<Case>{
           {"a,b\n1,2\n", {"a", "b"}, {"1", "2"}},
           {"a\tb\n1,5\t2\n", {"a", "b"}, {"1,5", "2"}},            // tab file with a decimal comma in a cell
           {"a;b\r\n\"x;y\";2\r\n", {"a", "b"}, {"x;y", "2"}},      // semicolon, CRLF, quoted delimiter
           {"\"a,b\"\tc\n1\t2\n", {"a,b", "c"}, {"1", "2"}},        // a quoted comma in the header is no delimiter
           {"only\nvalue\n", {"only"}, {"value"}},
           {"a,b\n\"say \"\"hi\"\"\",\"two\nlines\"\n", {"a", "b"}, {"say \"hi\"", "two\nlines"}},
           {"a,b,c\n1\n", {"a", "b", "c"}, {"1", "", ""}},          // a short row is filled with blanks
       }) {
    auto t = must_read(c.text);
    EXPECT_EQ(t.headers, c.headers) << c.text;
    ASSERT_FALSE(t.rows.empty()) << c.text;
    EXPECT_EQ(t.rows[0], c.first) << c.text;
  }
}

TEST(DelimitedFile, BlankLinesAreSkippedAndRowNumbersKeepTheirLine) {
  auto t = must_read("a,b\n1,2\n\n,\n3,\"x\ny\"\n5,6");
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.row_numbers, (std::vector<std::size_t>{2, 5, 7}));
}

TEST(DelimitedFile, MalformedFilesAreRefusedWithTheirReason) {
  ReadLimits small;
  small.max_rows = 2;
  small.max_columns = 3;
  small.max_cell_bytes = 8;
  struct Case {
    std::string text;
    const char* reason;
  };
  for (const auto& c : std::vector<Case>{
           {"", "空"},
           {"\n\n", "第一行"},
           {"a,a\n1,2\n", "列名重复"},
           {"a,b\n1,2,3\n", "列数多于表头"},
           {"a,b\n\"1,2\n", "引号没有闭合"},
           {"a,b\n1\"x\",2\n", "引号只能出现在单元格开头"},
           {"a,b\n\"1\"x,2\n", "引号后还有内容"},
           {"a,b\n1,2\n3,4\n5,6\n", "行的上限"},
           {"a,b,c,d\n", "列数超过"},
           {"a,b\n123456789,2\n", "字节"},
       }) {
    auto t = read_delimited(c.text, small);
    ASSERT_FALSE(t) << c.text;
    EXPECT_NE(t.error().message.find(c.reason), std::string::npos) << c.text << " → " << t.error().message;
    EXPECT_EQ(t.error().code, "invalid");
  }
}

TEST(TextDecoding, Utf8WithOrWithoutBomAndGb18030) {
  const std::string utf8 = "SKU,品名\nA1,蓝牙耳机\n";
  std::string gb;  // the same text in GB18030
  gb = "SKU,\xC6\xB7\xC3\xFB\nA1,\xC0\xB6\xD1\xC0\xB6\xFA\xBB\xFA\n";
  for (const auto& bytes : {utf8, "\xEF\xBB\xBF" + utf8, gb}) {
    auto text = decode_text(bytes);
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, utf8);
  }
  for (const std::string bad : {std::string("\xFF\xFE" "a\0b", 5), std::string("\xEF\xBB\xBF" "a\xC3", 5),
                                std::string("a\0b", 3), std::string("\x81\x20", 2)}) {
    EXPECT_FALSE(decode_text(bad)) << bad.size();
  }
}

TEST(TableByName, ExtensionDecidesAndOthersAreRefused) {
  EXPECT_TRUE(read_table("data.CSV", "a\n1\n", {}));
  for (const char* name : {"data.xls", "data.csv.exe", "data", "data.txt"}) {
    auto t = read_table(name, "a\n1\n", {});
    ASSERT_FALSE(t) << name;
    EXPECT_NE(t.error().message.find(".xlsx"), std::string::npos);
  }
}

// A real .xlsx archive built part by part, so each test can break one part.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& parts) {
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

const std::string kShared =
    R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<si><t>SKU</t></si><si><t>品名</t></si><si><r><t>蓝牙</t></r><r><t>耳机</t></r></si></sst>)";
std::string repeated(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}
std::string sheet(const std::string& rows) {
  return R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
         rows + "</sheetData></worksheet>";
}

TEST(XlsxFile, ReadsSharedAndInlineStringsNumbersAndGaps) {
  const auto bytes = zip_of({{"xl/sharedStrings.xml", kShared},
                             {"xl/worksheets/sheet1.xml",
                              sheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)"
                                    R"(<row r="3"><c r="A3" t="inlineStr"><is><t>A-1</t></is></c><c r="B3" t="s"><v>2</v></c></row>)"
                                    R"(<row r="4"><c r="B4"><v>12.5</v></c></row>)")}});
  auto t = read_xlsx(bytes, {});
  ASSERT_TRUE(t) << t.error().message;
  EXPECT_EQ(t->headers, (std::vector<std::string>{"SKU", "品名"}));
  ASSERT_EQ(t->rows.size(), 2u);
  EXPECT_EQ(t->rows[0], (std::vector<std::string>{"A-1", "蓝牙耳机"}));
  EXPECT_EQ(t->rows[1], (std::vector<std::string>{"", "12.5"}));
  EXPECT_EQ(t->row_numbers, (std::vector<std::size_t>{3, 4}));
}

TEST(XlsxFile, MalformedArchivesAreRefused) {
  ReadLimits small;
  small.max_unpacked_bytes = 4096;
  const std::string header = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c></row>)";
  struct Case {
    const char* what;
    std::string bytes;
  };
  for (const auto& c : std::vector<Case>{
           {"not a zip", "PK\x03\x04 garbage"},
           {"no worksheet", zip_of({{"xl/other.xml", "<a/>"}})},
           {"broken xml", zip_of({{"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"}})},
           {"shared index out of range", zip_of({{"xl/sharedStrings.xml", kShared},
                                                 {"xl/worksheets/sheet1.xml", sheet(R"(<row><c t="s"><v>99</v></c></row>)")}})},
           {"entity expansion", zip_of({{"xl/worksheets/sheet1.xml",
                                         R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY a "aaaa">]><worksheet/>)"}})},
           {"unpacks beyond the cap", zip_of({{"xl/worksheets/sheet1.xml", sheet(header + std::string(10000, ' '))}})},
           // 500 empty entries are 2.5 kB of XML, within the cap, but 16 kB once held as strings.
           {"shared strings held beyond the cap", zip_of({{"xl/sharedStrings.xml", "<sst>" + repeated("<si/>", 500) + "</sst>"},
                                                          {"xl/worksheets/sheet1.xml", sheet(header)}})},
           {"column beyond XFD", zip_of({{"xl/worksheets/sheet1.xml", sheet(R"(<row><c r="ZZZZ1"><v>1</v></c></row>)")}})},
           {"empty sheet", zip_of({{"xl/worksheets/sheet1.xml", sheet("")}})},
       }) {
    auto t = read_xlsx(c.bytes, small);
    EXPECT_FALSE(t) << c.what;
  }
}

TEST(SourceTime, FormsOfTheMarketplacesAndTheSourceZone) {
  auto shanghai = SourceZone::load("Asia/Shanghai");
  ASSERT_TRUE(shanghai);
  auto berlin = SourceZone::load("Europe/Berlin");
  ASSERT_TRUE(berlin);
  struct Case {
    const char* text;
    const SourceZone* zone;
    const char* utc;
  };
  for (const auto& c : std::vector<Case>{
           {"2026-01-05T10:20:30+01:00", &*shanghai, "2026-01-05T09:20:30Z"},
           {"2026-01-05T10:20:30.123Z", &*shanghai, "2026-01-05T10:20:30Z"},
           {"2026-01-05 10:20:30 UTC", &*shanghai, "2026-01-05T10:20:30Z"},
           {"05.01.2026 10:20:30 UTC", &*shanghai, "2026-01-05T10:20:30Z"},
           {"2026-01-05 10:20:30", &*shanghai, "2026-01-05T02:20:30Z"},
           {"2026/01/05", &*shanghai, "2026-01-04T16:00:00Z"},
           {"2026-07-01 12:00:00", &*berlin, "2026-07-01T10:00:00Z"},  // summer time
           {"2026-01-01 12:00:00", &*berlin, "2026-01-01T11:00:00Z"},
       }) {
    auto ms = parse_source_time(c.text, *c.zone);
    ASSERT_TRUE(ms) << c.text << ": " << ms.error().message;
    EXPECT_EQ(format_utc_iso(*ms), c.utc) << c.text;
  }
  for (const char* bad : {"2026-02-30", "2026-01-05 25:00:00", "05/01/2026", "2026-01-05T10:20:30+1", "yesterday",
                          "2026-01-05 UTC", "2026-01-05T10:20:30 PST", ""}) {
    EXPECT_FALSE(parse_source_time(bad, *shanghai)) << bad;
  }
}

TEST(SourceTime, UnknownOrUnsafeZoneNamesAreRefused) {
  for (const char* name : {"Mars/Olympus", "", "../../etc/passwd", "/etc/localtime", "Asia/Shanghai\n", "posixrules/.."}) {
    auto zone = SourceZone::load(name);
    ASSERT_FALSE(zone) << name;
    EXPECT_EQ(zone.error().code, "invalid");
  }
}

TEST(CsvCell, FormulasAreDisarmedAndNumbersKept) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const auto& c : std::vector<Case>{{"=1+2", "'=1+2"},
                                         {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
                                         {"@SUM(A1)", "'@SUM(A1)"},
                                         {"-2+3", "'-2+3"},
                                         {"-12.30", "-12.30"},
                                         {"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
                                         {"a,b", "\"a,b\""},
                                         {"plain", "plain"}}) {
    EXPECT_EQ(csv_cell(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace tovrel::migration
