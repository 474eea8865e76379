// The readers of outside files: what reads, and a table of malformed inputs that must be refused
// with a reason rather than read wrongly.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "migration/download_file.h"
#include "migration/source_time.h"
#include "migration/tabular_file.h"
#include "tests/support/workbook_fixture.h"

namespace tovrel::migration {
namespace {

// Reads text that the test expects to parse. On a refusal, the expectation fails with the reader's
// own message, and an empty Table comes back so the caller goes on to fail its own checks instead
// of dereferencing an error result.
Table must_read(std::string_view text, const ReadLimits& limits = {}) {
  auto table = read_delimited(text, limits);
  EXPECT_TRUE(table) << (table ? "" : table.error().message);
  return table ? *table : Table{};
}

// Each case holds the input, the headers it must yield and its first data row. The second case
// shows that the delimiter is chosen from the header line alone: a tab header leaves "1,5" as one
// cell although it holds a comma.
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
           {"a,b,c\n1\n", {"a", "b", "c"}, {"1"}},                  // a short row keeps only its own cells
           {"a,b\n1,2,,\t,\n", {"a", "b"}, {"1", "2"}},             // blank cells past the header are dropped
       }) {
    auto t = must_read(c.text);
    EXPECT_EQ(t.headers, c.headers) << c.text;
    // An ASSERT inside the loop ends the whole test, not just this case, but it keeps rows[0] from
    // being read on an empty table.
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
  // These limits are what the last three cases cross: four header columns against three, three
  // data rows against two, and the nine bytes of "123456789" against eight.
  ReadLimits small;
  small.max_rows = 2;
  small.max_columns = 3;
  small.max_cell_bytes = 8;
  struct Case {
    std::string text;
    const char* reason;
  };
  // Each reason is a fragment the refusal message must contain. A file of only line breaks counts
  // as empty, and a blank first line is refused rather than skipped as later blank lines are.
  for (const auto& c : std::vector<Case>{
           {"", "空"},
           {"\n\n", "空"},
           {"\na,b\n1,2\n", "第一行"},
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
    // The reason lives only in the message; the error code is "invalid" for every case.
    EXPECT_EQ(t.error().code, "invalid");
  }
}

TEST(TextDecoding, Utf8WithOrWithoutBomAndGb18030) {
  const std::string utf8 = "SKU,品名\nA1,蓝牙耳机\n";
  std::string gb;  // the same text in GB18030
  gb = "SKU,\xC6\xB7\xC3\xFB\nA1,\xC0\xB6\xD1\xC0\xB6\xFA\xBB\xFA\n";
  // Both plain and BOM-prefixed UTF-8 must come back equal to utf8, so the three-byte BOM is
  // stripped, and the GB18030 bytes are converted into the same UTF-8 text.
  for (const auto& bytes : {utf8, "\xEF\xBB\xBF" + utf8, gb}) {
    auto text = decode_text(bytes);
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, utf8);
  }
  // Lengths are given explicitly because two of the literals hold a NUL byte that would otherwise
  // end the string early. The cases are a UTF-16 little-endian BOM with a NUL, a UTF-8 BOM
  // followed by a cut-off two-byte sequence, a NUL inside plain text, and a two-byte input the
  // decoder refuses.
  for (const std::string bad : {std::string("\xFF\xFE" "a\0b", 5), std::string("\xEF\xBB\xBF" "a\xC3", 5),
                                std::string("a\0b", 3), std::string("\x81\x20", 2)}) {
    EXPECT_FALSE(decode_text(bad)) << bad.size();
  }
}

// The extension is matched regardless of case, and all three names get the same tab-separated
// text. rows[0] reads {"1","2"} even for .CSV, so the delimiter comes from the header line, not
// from the extension.
TEST(TableByName, ExtensionDecidesAndOthersAreRefused) {
  // Amazon delivers its reports as tab-separated .txt files.
  for (const char* name : {"data.CSV", "settlement.txt", "report.TSV"}) {
    auto t = read_table(name, "a\tb\n1\t2\n", {});
    ASSERT_TRUE(t) << name;
    EXPECT_EQ(t->rows[0], (std::vector<std::string>{"1", "2"})) << name;
  }
  // The refused names include a double extension whose last part is .exe and a name with no
  // extension. Each refusal names .xlsx among the accepted types.
  for (const char* name : {"data.xls", "data.csv.exe", "data"}) {
    auto t = read_table(name, "a\n1\n", {});
    ASSERT_FALSE(t) << name;
    EXPECT_NE(t.error().message.find(".xlsx"), std::string::npos);
  }
}

using testing::text_cell;
using testing::workbook_of;
using testing::zip_of;
// By the expectations below, index 0 of these shared strings reads "SKU", index 1 "品名" and index 2
// "蓝牙耳机".
const std::string& kShared = testing::kSharedStrings;
// Concatenates part the given number of times; zero or a negative count gives an empty string.
std::string repeated(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}
std::string sheet(const std::string& rows) { return testing::sheet_xml(rows); }

// Row 1 gives the headers from shared strings 0 and 1. There is no row 2, so row 3 is the first
// data row and keeps its number 3. Row 4 holds only B4, so the gap at A4 becomes an empty string,
// which keeps 12.5 in the second column.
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
  // 4096 unpacked bytes is what the two "beyond the cap" cases cross. One is a sheet padded with
  // 10000 spaces of XML; the other is shared strings measured by the room they take once held, not
  // by their XML size.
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
    // Only the refusal is checked here, not its message; c.what names the failing case.
    EXPECT_FALSE(t) << c.what;
  }
}

// B2 is the cell under test. By the case names, the style index s selects a format the fixture
// defines: a day for 1, a date and time for 2, money for 4. 0.75 of a day is 18 hours, so
// 18:00:00. 0.3958333 of a day is 9.5 hours, so 09:30:00, and the shorter fraction of the third
// case rounds to the same second.
TEST(XlsxFile, CellsReadAsTheirTypedValues) {
  // Row 1 names the columns; row 2 holds what each program writes for the value named in row 1.
  struct Case {
    const char* what;
    std::string cell;  // the cell's XML at B2
    const char* text;
  };
  // Serial 59 falls just before the 29 February 1900 that the 1900 date system counts, so it reads
  // 1900-02-28. Noise in the last binary digits is dropped, while a real third decimal stays.
  // 1.5E+10 is written out in full, a formula reads as its cached value, and a boolean 1 reads as
  // TRUE.
  for (const auto& c : std::vector<Case>{
           {"day cell", R"(<c r="B2" s="1"><v>46027</v></c>)", "2026-01-05"},
           {"day and time cell", R"(<c r="B2" s="2"><v>46357.395833333336</v></c>)", "2026-12-01 09:30:00"},
           {"custom day and time", R"(<c r="B2" s="3" t="n"><v>46357.3958333333</v></c>)", "2026-12-01 09:30:00"},
           {"Chinese day format", R"(<c r="B2" s="5"><v>46027</v></c>)", "2026-01-05"},
           {"time of day", R"(<c r="B2" s="6"><v>0.75</v></c>)", "18:00:00"},
           {"day before the missing 29 February 1900", R"(<c r="B2" s="1"><v>59</v></c>)", "1900-02-28"},
           {"noisy float", R"(<c r="B2"><v>0.07000000000000001</v></c>)", "0.07"},
           {"noisy float under a money format", R"(<c r="B2" s="4"><v>99.98999999999999</v></c>)", "99.99"},
           {"a real third decimal stays", R"(<c r="B2"><v>12.345</v></c>)", "12.345"},
           {"large whole number", R"(<c r="B2"><v>1.5E+10</v></c>)", "15000000000"},
           {"negative", R"(<c r="B2"><v>-1234.5</v></c>)", "-1234.5"},
           {"formula by its cached number", R"(<c r="B2"><f>A2*1.1</f><v>3.3000000000000003</v></c>)", "3.3"},
           {"formula by its cached text", R"(<c r="B2" t="str"><f>A2&amp;"x"</f><v>Ax</v></c>)", "Ax"},
           {"ISO date cell", R"(<c r="B2" t="d"><v>2026-01-05T00:00:00</v></c>)", "2026-01-05"},
           {"boolean", R"(<c r="B2" t="b"><v>1</v></c>)", "TRUE"},
           {"shared string with a reading aid", R"(<c r="B2" t="s"><v>1</v></c>)", "品名"},
       }) {
    // The header row is name and value, and row 2 puts "A" in A2 beside the case's B2. cell(0, 1)
    // is the first data row's second column.
    const auto bytes = workbook_of({{"Sheet1", R"(<row r="1">)" + text_cell("A1", "name") + text_cell("B1", "value") +
                                                   R"(</row><row r="2">)" + text_cell("A2", "A") + c.cell + "</row>"}});
    auto t = read_xlsx(bytes, {});
    ASSERT_TRUE(t) << c.what << ": " << t.error().message;
    ASSERT_EQ(t->rows.size(), 1u) << c.what;
    EXPECT_EQ(t->cell(0, 1), c.text) << c.what;
  }
}

// The true argument, by the test's name, gives a workbook in the 1904 date system. Serial 44565
// plus the 1462 days between the two systems' starts is 46027, which reads as 2026-01-05 in the
// 1900 system above.
TEST(XlsxFile, The1904DateSystemShiftsEveryDay) {
  const auto bytes = workbook_of({{"Sheet1", R"(<row r="1">)" + text_cell("A1", "day") +
                                                 R"(</row><row r="2"><c r="A2" s="1"><v>44565</v></c></row>)"}},
                                 true);
  auto t = read_xlsx(bytes, {});
  ASSERT_TRUE(t) << t.error().message;
  EXPECT_EQ(t->cell(0, 0), "2026-01-05");
}

TEST(XlsxFile, RowsKeepTheirOwnCellsWhateverTheHeaderWidth) {
  // A program that writes no empty trailing cells, one that pads the header with blank cells and
  // one that writes blank cells past the header's last column.
  const std::string header = R"(<row r="1">)" + text_cell("A1", "a") + text_cell("B1", "b") + text_cell("C1", " ") +
                             text_cell("D1", " ") + "</row>";
  const auto bytes = workbook_of({{"Sheet1", header + R"(<row r="2"><c r="A2"><v>1</v></c></row>)" +
                                                 R"(<row r="3"><c r="A3"><v>2</v></c><c r="B3"><v>3</v></c>)" +
                                                 text_cell("F3", " ") + "</row>"}});
  auto t = read_xlsx(bytes, {});
  ASSERT_TRUE(t) << t.error().message;
  EXPECT_EQ(t->headers, (std::vector<std::string>{"a", "b"}));
  // Row 2 stays one cell long rather than being padded to the header's width. F3 is blank text
  // past the header and is dropped, not refused.
  EXPECT_EQ(t->rows, (std::vector<std::vector<std::string>>{{"1"}, {"2", "3"}}));
  // Asking for a column a short row lacks gives an empty string, not an error.
  EXPECT_EQ(t->cell(0, 1), "");

  // E2 holds non-blank text past the header's two columns, so this workbook is refused. The
  // message gives the sheet, row number, column letter and the offending value.
  const auto wider = workbook_of({{"Sheet1", header + R"(<row r="2"><c r="A2"><v>1</v></c>)" + text_cell("E2", "x") + "</row>"}});
  auto refused = read_xlsx(wider, {});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("工作表「Sheet1」第 2 行第 E 列：列数多于表头：x"), std::string::npos)
      << refused.error().message;
}

TEST(XlsxFile, SheetsAreListedAndTheFirstWithCellsIsRead) {
  const std::string data = R"(<row r="1">)" + text_cell("A1", "sku") + R"(</row><row r="2">)" + text_cell("A2", "B-2") + "</row>";
  const std::string other = R"(<row r="1">)" + text_cell("A1", "sku") + R"(</row><row r="2">)" + text_cell("A2", "C-3") + "</row>";
  // 说明 has no cells, so without a sheet name the reader takes the next sheet, 数据, while sheets
  // still lists all three in workbook order. A name given to read_table or read_xlsx picks that
  // sheet, and an unknown name is refused with the name in the message.
  const auto bytes = workbook_of({{"说明", ""}, {"数据", data}, {"Other", other}});
  auto first = read_xlsx(bytes, {});
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first->sheets, (std::vector<std::string>{"说明", "数据", "Other"}));
  EXPECT_EQ(first->sheet, "数据");
  EXPECT_EQ(first->cell(0, 0), "B-2");
  auto chosen = read_table("book.xlsx", bytes, {}, "Other");
  ASSERT_TRUE(chosen) << chosen.error().message;
  EXPECT_EQ(chosen->cell(0, 0), "C-3");
  auto missing = read_xlsx(bytes, {}, "Nope");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("Nope"), std::string::npos);
}

TEST(FileLimits, CellsHeldAreBoundedWhateverTheLayout) {
  ReadLimits small;
  // max_cells bounds the cells held across the header and the rows together.
  small.max_cells = 10;
  // A wide header over one-cell lines holds little and reads; one far cell per row would widen
  // each row to the header's width, and is counted so.
  std::string csv = "c1";
  for (int c = 2; c <= 8; ++c) csv += ",c" + std::to_string(c);
  // Eight header cells and one data cell make nine, within ten. Three one-cell rows make eleven
  // and are refused, so short rows count only their own cells.
  EXPECT_TRUE(read_delimited(csv + "\n1\n", small));
  EXPECT_FALSE(read_delimited(csv + "\n1\n2\n3\n", small));
  const std::string header = R"(<row r="1">)" + text_cell("A1", "a") + text_cell("H1", "h") + "</row>";
  // H is the eighth column, so the single value in H2 counts as a full eight-cell row. The
  // workbook is refused with a message that names cells.
  auto far = read_xlsx(workbook_of({{"S", header + R"(<row r="2"><c r="H2"><v>1</v></c></row>)"}}), small);
  ASSERT_FALSE(far);
  EXPECT_NE(far.error().message.find("单元格"), std::string::npos) << far.error().message;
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
  // In Shanghai, eight hours ahead of UTC, 2026-01-05 10:20:30 with no offset becomes 02:20:30Z,
  // and the bare day 2026/01/05 is midnight there, 16:00 UTC the day before. An explicit offset or
  // UTC suffix overrides the zone, and the formatted result shows no fraction of a second. Berlin
  // is two hours ahead in July and one in January.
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
  // Refused inputs are a day February lacks, hour 25, slash-separated day-first order, an offset
  // hour without minutes, a word, a zone suffix on a day with no time, an abbreviation other than
  // UTC, and empty text.
  for (const char* bad : {"2026-02-30", "2026-01-05 25:00:00", "05/01/2026", "2026-01-05T10:20:30+1", "yesterday",
                          "2026-01-05 UTC", "2026-01-05T10:20:30 PST", ""}) {
    EXPECT_FALSE(parse_source_time(bad, *shanghai)) << bad;
  }
  // West of UTC the last second of 9999 is already year 10000, which no stored time can hold.
  auto los_angeles = SourceZone::load("America/Los_Angeles");
  ASSERT_TRUE(los_angeles);
  // At UTC−8, this local time is 10000-01-01T07:59:59Z, while in Shanghai it is
  // 9999-12-31T15:59:59Z and still fits.
  auto late = parse_source_time("9999-12-31 23:59:59", *los_angeles);
  ASSERT_FALSE(late);
  EXPECT_NE(late.error().message.find("9999-12-31"), std::string::npos);
  EXPECT_TRUE(parse_source_time("9999-12-31 23:59:59", *shanghai));
}

TEST(SourceTime, UnknownOrUnsafeZoneNamesAreRefused) {
  // The refused names are an unknown area, an empty name, path-like names that climb upward or
  // start at the root, a trailing newline and a name ending in "..". Every one carries code
  // "invalid".
  for (const char* name : {"Mars/Olympus", "", "../../etc/passwd", "/etc/localtime", "Asia/Shanghai\n", "posixrules/.."}) {
    auto zone = SourceZone::load(name);
    ASSERT_FALSE(zone) << name;
    EXPECT_EQ(zone.error().code, "invalid");
  }
}

// Reads a whole file in binary mode, so line endings stay as written; a path that cannot be opened
// yields an empty string. The extra parentheses keep the first argument from being parsed as a
// function declaration.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Export, ReadsBackAsTypedCellsAndTheStoredText) {
  const std::vector<std::string> headers{"text", "amount", "count", "day", "time"};
  const std::vector<ColumnKind> kinds{ColumnKind::text, ColumnKind::money, ColumnKind::integer, ColumnKind::day, ColumnKind::time};
  const std::vector<std::vector<std::string>> rows{{"=1+2", "-12.30", "7", "2026-01-05", "2026-01-05T02:20:30Z"},
                                                   {"'@x", "0.07", "", "", ""},
                                                   {"plain", "not money", "x", "05.01.2026", "2026-01-06"}};
  for (auto format : {DownloadFormat::xlsx, DownloadFormat::csv}) {
    // The order is create, one add_row per row, then finish. finish gives the path of the written
    // file, which the test deletes once its bytes are in memory.
    auto file = DownloadFile::create(format, "export", headers, kinds);
    ASSERT_TRUE(file) << file.error().message;
    for (const auto& r : rows) ASSERT_TRUE((*file)->add_row(r));
    auto path = (*file)->finish();
    ASSERT_TRUE(path) << path.error().message;
    const std::string bytes = file_bytes(*path);
    std::filesystem::remove(*path);
    // read_table picks the reader from the file name, so the name must carry the format's
    // extension.
    auto t = read_table(format == DownloadFormat::csv ? "export.csv" : "export.xlsx", bytes, {});
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(t->headers, headers);
    // Text comes back as stored, whatever it starts with.
    EXPECT_EQ(t->cell(0, 0), "=1+2");
    EXPECT_EQ(t->cell(1, 0), "'@x");
    EXPECT_EQ(t->cell(2, 1), "not money");
    if (format == DownloadFormat::csv) {
      EXPECT_EQ(t->rows[0], rows[0]);
      continue;
    }
    // A workbook holds numbers and dates: money reads back as its number ("-12.3": a text cell would
    // give "-12.30"), a day as a date cell and an instant as a UTC date-time cell.
    EXPECT_EQ(t->rows[0], (std::vector<std::string>{"=1+2", "-12.3", "7", "2026-01-05", "2026-01-05 02:20:30 UTC"}));
    EXPECT_EQ(t->cell(1, 1), "0.07");
    EXPECT_EQ(t->cell(2, 3), "05.01.2026");  // a report's own text that is no day stays text
    // A day with no time under the time kind comes back as the same text, not as an instant.
    EXPECT_EQ(t->cell(2, 4), "2026-01-06");
    auto utc = SourceZone::load("Asia/Shanghai");
    // The zone is Shanghai despite the variable's name. The read-back text ends in UTC, which
    // overrides any zone, so the instant returns to 02:20:30Z.
    auto at = parse_source_time(t->cell(0, 4), *utc);
    ASSERT_TRUE(at) << at.error().message;
    EXPECT_EQ(format_utc_iso(*at), "2026-01-05T02:20:30Z");
  }
}

// csv_cell puts an apostrophe before a value that begins with =, +, @ or a minus that does not
// start a number. It then wraps the result in quotes when it holds a comma, doubling inner quotes.
// "-12.30" stays as it is because it reads as a negative number, while "-2+3" does not.
TEST(CsvCell, FormulasAreDisarmedAndNumbersKept) {
  struct Case {
    const char* in;
    const char* out;
  };
  // "'=1" gains a second apostrophe because what follows the first begins like a formula, while
  // "'plain" is left alone.
  for (const auto& c : std::vector<Case>{{"=1+2", "'=1+2"},
                                         {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
                                         {"@SUM(A1)", "'@SUM(A1)"},
                                         {"-2+3", "'-2+3"},
                                         {"-12.30", "-12.30"},
                                         {"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
                                         {"a,b", "\"a,b\""},
                                         {"'=1", "''=1"},  // an apostrophe of its own survives the read back
                                         {"'plain", "'plain"},
                                         {"plain", "plain"}}) {
    EXPECT_EQ(csv_cell(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace tovrel::migration
