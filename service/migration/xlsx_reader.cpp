// A worksheet of an .xlsx file, read with minizip from memory and expat. The archive and its XML
// come from outside: every part is inflated and parsed piece by piece with a cap on its unpacked
// size (counted as it is inflated, since a zip's stated sizes can lie), what is held is counted
// against the same cap and a cap on cells, and expat refuses entity expansion attacks.
#include <expat.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "date.h"
#include "money_text.h"
#include "errors.h"
#include "i18n.h"
#include "migration/tabular_file.h"

namespace tovrel::migration {

namespace {

struct MemoryFile {
  std::string_view bytes;
  ZPOS64_T position = 0;
};

voidpf mem_open(voidpf opaque, const void*, int) { return opaque; }
uLong mem_read(voidpf, voidpf stream, void* buf, uLong size) {
  auto* f = static_cast<MemoryFile*>(stream);
  const auto left = f->bytes.size() - std::min<ZPOS64_T>(f->position, f->bytes.size());
  const auto n = std::min<ZPOS64_T>(size, left);
  std::memcpy(buf, f->bytes.data() + f->position, n);
  f->position += n;
  return static_cast<uLong>(n);
}
uLong mem_write(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T mem_tell(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->position; }
long mem_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* f = static_cast<MemoryFile*>(stream);
  ZPOS64_T base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = f->position;
  else if (origin == ZLIB_FILEFUNC_SEEK_END) base = f->bytes.size();
  if (base + offset > f->bytes.size()) return -1;
  f->position = base + offset;
  return 0;
}
int mem_close(voidpf, voidpf) { return 0; }
int mem_error(voidpf, voidpf) { return 0; }

Error not_xlsx() {
  return invalid(tr("不是有效的 .xlsx 文件（请用 Excel 另存为 .xlsx）", "Not a valid .xlsx file (save it from Excel as .xlsx)"));
}

Error unpacked_too_large() { return too_large(tr("文件解压后过大", "The file is too large once unpacked")); }

// Runs expat over one part; handlers receive the element's local name (prefix dropped).
struct XmlWalk {
  std::function<void(std::string_view name, const char** attrs)> on_start;
  std::function<void(std::string_view name)> on_end;
  std::function<void(std::string_view text)> on_text;
  std::optional<Error> failure;  // set by a handler to stop the walk
};

std::string_view local_name(const char* name) {
  std::string_view n(name);
  const auto colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

class XmlParser {
 public:
  explicit XmlParser(XmlWalk& walk) : walk_(walk), parser_(XML_ParserCreate("UTF-8")) {
    if (!parser_) return;
    XML_SetUserData(parser_, &walk_);
    XML_SetElementHandler(
        parser_,
        [](void* data, const char* name, const char** attrs) {
          auto* w = static_cast<XmlWalk*>(data);
          if (w->on_start && !w->failure) w->on_start(local_name(name), attrs);
        },
        [](void* data, const char* name) {
          auto* w = static_cast<XmlWalk*>(data);
          if (w->on_end && !w->failure) w->on_end(local_name(name));
        });
    XML_SetCharacterDataHandler(parser_, [](void* data, const char* text, int len) {
      auto* w = static_cast<XmlWalk*>(data);
      if (w->on_text && !w->failure) w->on_text(std::string_view(text, len));
    });
    // A spreadsheet part never needs a document type; refusing one refuses every entity trick.
    XML_SetStartDoctypeDeclHandler(parser_, [](void* data, const char*, const char*, const char*, int) {
      static_cast<XmlWalk*>(data)->failure = not_xlsx();
    });
  }
  ~XmlParser() {
    if (parser_) XML_ParserFree(parser_);
  }
  XmlParser(const XmlParser&) = delete;
  XmlParser& operator=(const XmlParser&) = delete;

  Result<void> feed(const char* data, std::size_t size, bool last) {
    if (!parser_) return make_error("internal", "expat parser not created");
    const bool ok = XML_Parse(parser_, data, static_cast<int>(size), last) == XML_STATUS_OK;
    if (walk_.failure) {
      XML_StopParser(parser_, XML_FALSE);
      return *walk_.failure;
    }
    if (!ok) return not_xlsx();
    return {};
  }

 private:
  XmlWalk& walk_;
  XML_Parser parser_;
};

class Archive {
 public:
  explicit Archive(std::string_view bytes, std::size_t budget) : file_{bytes}, budget_(budget) {
    zlib_filefunc64_def f{};
    f.zopen64_file = mem_open;
    f.zread_file = mem_read;
    f.zwrite_file = mem_write;
    f.ztell64_file = mem_tell;
    f.zseek64_file = mem_seek;
    f.zclose_file = mem_close;
    f.zerror_file = mem_error;
    f.opaque = &file_;
    zip_ = unzOpen2_64("memory", &f);
  }
  ~Archive() {
    if (zip_) unzClose(zip_);
  }
  bool open() const { return zip_ != nullptr; }

  // What is held in memory once read counts against the same budget as what is inflated.
  Result<void> hold(std::size_t bytes) {
    if (bytes > budget_) return unpacked_too_large();
    budget_ -= bytes;
    return {};
  }

  // Parses the part as it inflates, so a large worksheet is never held whole. False when absent.
  Result<bool> walk(const std::string& name, XmlWalk& walk) {
    if (unzLocateFile(zip_, name.c_str(), 0) != UNZ_OK) return false;
    if (unzOpenCurrentFile(zip_) != UNZ_OK) return not_xlsx();
    XmlParser parser(walk);
    char buf[65536];
    for (;;) {
      const int n = unzReadCurrentFile(zip_, buf, sizeof buf);
      if (n < 0) {
        unzCloseCurrentFile(zip_);
        return not_xlsx();
      }
      if (auto held = hold(static_cast<std::size_t>(n)); !held) {
        unzCloseCurrentFile(zip_);
        return held.error();
      }
      if (auto fed = parser.feed(buf, static_cast<std::size_t>(n), n == 0); !fed) {
        unzCloseCurrentFile(zip_);
        return fed.error();
      }
      if (n == 0) break;
    }
    if (unzCloseCurrentFile(zip_) != UNZ_OK) return not_xlsx();  // CRC mismatch
    return true;
  }

 private:
  MemoryFile file_;
  std::size_t budget_;
  unzFile zip_ = nullptr;
};

const char* attr(const char** attrs, std::string_view key) {
  for (int i = 0; attrs[i]; i += 2)
    if (local_name(attrs[i]) == key) return attrs[i + 1];
  return nullptr;
}


// "BC12" → column 54 (0-based 54); nullopt for anything that is not letters then digits.
std::optional<std::size_t> column_of(std::string_view ref) {
  std::size_t col = 0, i = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') {
    col = col * 26 + (ref[i] - 'A' + 1);
    if (col > 16384) return std::nullopt;
    ++i;
  }
  if (i == 0) return std::nullopt;
  return col - 1;
}

struct SheetRef {
  std::string name, path;
};

struct Workbook {
  std::vector<SheetRef> sheets;
  bool date1904 = false;
};

Result<Workbook> read_workbook(Archive& zip) {
  Workbook book;
  std::vector<std::pair<std::string, std::string>> named;  // name, relationship id
  XmlWalk w1;
  w1.on_start = [&](std::string_view name, const char** attrs) {
    if (name == "sheet") {
      const char* n = attr(attrs, "name");
      const char* id = attr(attrs, "id");
      named.emplace_back(n ? n : "", id ? id : "");
    } else if (name == "workbookPr") {
      const char* d = attr(attrs, "date1904");
      book.date1904 = d && (std::string_view(d) == "1" || std::string_view(d) == "true");
    }
  };
  auto has_book = zip.walk("xl/workbook.xml", w1);
  if (!has_book) return has_book.error();
  std::map<std::string, std::string> targets;
  XmlWalk w2;
  w2.on_start = [&](std::string_view name, const char** attrs) {
    if (name != "Relationship") return;
    const char* id = attr(attrs, "Id");
    const char* t = attr(attrs, "Target");
    if (id && t) targets[id] = t;
  };
  auto has_rels = zip.walk("xl/_rels/workbook.xml.rels", w2);
  if (!has_rels) return has_rels.error();
  for (std::size_t i = 0; i < named.size(); ++i) {
    auto it = targets.find(named[i].second);
    std::string path = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
    if (it != targets.end()) path = it->second.starts_with("/") ? it->second.substr(1) : "xl/" + it->second;
    book.sheets.push_back({named[i].first, path});
  }
  // A bare archive with only its worksheet, as some writers make.
  if (book.sheets.empty()) book.sheets.push_back({"", "xl/worksheets/sheet1.xml"});
  return book;
}

// date_time_utc: a format that writes "UTC" after the time, as the service's own exports do.
enum class DateShape { none, date, time, date_time, date_time_utc };

// What a number format shows of a date: built-in formats by id, custom ones by their codes with
// quoted text, escapes, colours and conditions left out.
DateShape shape_of_code(std::string_view code) {
  bool day = false, clock = false, month = false, utc = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
    if (c == '"') {
      const auto close = code.find('"', i + 1);
      if (close == std::string_view::npos) break;
      if (code.substr(i + 1, close - i - 1) == "UTC") utc = true;
      i = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == '[') {
      const auto close = code.find(']', i + 1);
      if (close == std::string_view::npos) break;
      i = close;  // [Red], [$-804], [>100]; elapsed [h] counts hours, not a day
    } else if (c == ';') {
      break;  // the first section decides
    } else if (c == 'y' || c == 'd' || c == 'e') {
      day = true;
    } else if (c == 'h' || c == 's') {
      clock = true;
    } else if (c == 'm') {
      month = true;
    }
  }
  if (month && !clock) day = true;  // "m" beside neither hours nor seconds is a month
  if (day && clock) return utc ? DateShape::date_time_utc : DateShape::date_time;
  if (day) return DateShape::date;
  if (clock) return DateShape::time;
  return DateShape::none;
}

DateShape shape_of_builtin(int id) {
  if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 58)) return DateShape::date;
  if (id == 22) return DateShape::date_time;
  if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47)) return DateShape::time;
  return DateShape::none;
}

// The date shape of each cell style (the s attribute of a cell).
Result<std::vector<DateShape>> read_styles(Archive& zip) {
  std::map<int, std::string> codes;
  std::vector<int> format_ids;
  bool in_cell_xfs = false;
  XmlWalk w;
  w.on_start = [&](std::string_view name, const char** attrs) {
    if (name == "numFmt") {
      const char* id = attr(attrs, "numFmtId");
      const char* code = attr(attrs, "formatCode");
      if (id && code) codes[std::atoi(id)] = code;
    } else if (name == "cellXfs") {
      in_cell_xfs = true;
    } else if (name == "xf" && in_cell_xfs) {
      const char* id = attr(attrs, "numFmtId");
      format_ids.push_back(id ? std::atoi(id) : 0);
    }
  };
  w.on_end = [&](std::string_view name) {
    if (name == "cellXfs") in_cell_xfs = false;
  };
  auto found = zip.walk("xl/styles.xml", w);
  if (!found) return found.error();
  std::vector<DateShape> shapes;
  for (int id : format_ids) {
    auto code = codes.find(id);
    shapes.push_back(code != codes.end() ? shape_of_code(code->second) : shape_of_builtin(id));
  }
  return shapes;
}

// A number as Excel shows it at full precision: 15 significant digits, then the shortest fixed
// decimal that reads back as that value. Text that is no finite number is kept as written.
std::string number_text(const std::string& written) {
  char* end = nullptr;
  const double v = std::strtod(written.c_str(), &end);
  if (written.empty() || *end != '\0' || !std::isfinite(v)) return written;
  char rounded[40];
  std::snprintf(rounded, sizeof rounded, "%.15g", v);
  const double r = std::strtod(rounded, nullptr);
  char out[400];
  auto [last, ec] = std::to_chars(out, out + sizeof out, r, std::chars_format::fixed);
  if (ec != std::errc()) return written;
  std::string text(out, last);
  if (text == "-0") text = "0";
  return text;
}

// A date serial in the service's own form: days since the workbook's epoch, the fraction the time.
std::optional<std::string> date_text(const std::string& written, DateShape shape, bool date1904) {
  char* end = nullptr;
  const double serial = std::strtod(written.c_str(), &end);
  if (written.empty() || *end != '\0' || !std::isfinite(serial) || serial < 0 || serial > 3'000'000) return std::nullopt;
  auto seconds = static_cast<std::int64_t>(std::llround(serial * 86400.0));
  std::int64_t days = seconds / 86400;
  const std::int64_t in_day = seconds % 86400;
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", static_cast<int>(in_day / 3600), static_cast<int>(in_day / 60 % 60),
                static_cast<int>(in_day % 60));
  if (shape == DateShape::time && days == 0) return std::string(clock);
  // The 1900 system counts a 29 February 1900 that never was: serials from 61 on are one day ahead.
  std::int64_t epoch;
  if (date1904) epoch = days_since_epoch(Date{1904, 1, 1});
  else if (days >= 61) epoch = days_since_epoch(Date{1899, 12, 30});
  else if (days == 60) return std::nullopt;
  else epoch = days_since_epoch(Date{1899, 12, 31});
  const Date day = date_at_days(epoch + days);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
  if (shape == DateShape::date) return std::string(text);
  return std::string(text) + " " + clock + (shape == DateShape::date_time_utc ? " UTC" : "");
}

// An ISO 8601 date cell (t="d"): the day alone at midnight, else day and time.
std::string iso_date_text(const std::string& written) {
  std::string s = written;
  if (!s.empty() && s.back() == 'Z') s.pop_back();
  if (const auto dot = s.find('.'); dot != std::string::npos && s.find('T') != std::string::npos) s.resize(dot);
  const auto t = s.find('T');
  if (t == std::string::npos) return s;
  const std::string clock = s.substr(t + 1);
  if (clock == "00:00:00" || clock == "00:00") return s.substr(0, t);
  return s.substr(0, t) + " " + clock;
}

Error too_many_cells(const ReadLimits& limits) {
  return invalid(tr("文件超过 " + std::to_string(limits.max_cells) + " 个单元格的上限",
                    "The file has more than the " + std::to_string(limits.max_cells) + " cells allowed"));
}

Error too_many_rows(const ReadLimits& limits) {
  return invalid(tr("文件超过 " + grouped_count(limits.max_rows) + " 行的上限",
                    "The file has more than the " + grouped_count(limits.max_rows) + " rows allowed"));
}

// One worksheet's rows. Each row holds its cells up to its last non-blank one.
Result<Grid> read_sheet(Archive& zip, const SheetRef& ref, const std::vector<std::string>& shared,
                        const std::vector<DateShape>& styles, bool date1904, const ReadLimits& limits, std::size_t& cells) {
  Grid grid;
  grid.sheet = ref.name;
  std::vector<std::string> row;
  std::size_t row_number = 0, next_col = 0;
  std::optional<std::size_t> cell_col;
  std::string cell_type, value;
  DateShape shape = DateShape::none;
  bool in_value = false, in_phonetic = false;
  auto place = [&](std::size_t col) {
    return std::pair{place_zh(ref.name, row_number) + "第 " + column_letters(col) + " 列",
                     place_en(ref.name, row_number) + ", column " + column_letters(col)};
  };
  XmlWalk w;
  w.on_start = [&](std::string_view name, const char** attrs) {
    if (name == "row") {
      row.clear();
      next_col = 0;
      const char* r = attr(attrs, "r");
      row_number = r ? std::strtoul(r, nullptr, 10) : row_number + 1;
    } else if (name == "c") {
      const char* r = attr(attrs, "r");
      cell_col = r ? column_of(r) : std::optional<std::size_t>(next_col);
      if (!cell_col || *cell_col >= limits.max_columns) {
        w.failure = invalid(tr(place_zh(ref.name, row_number) + "：列数超过 " + std::to_string(limits.max_columns),
                               place_en(ref.name, row_number) + ": more than " + std::to_string(limits.max_columns) + " columns"));
        return;
      }
      const char* t = attr(attrs, "t");
      cell_type = t ? t : "n";
      const char* s = attr(attrs, "s");
      const auto style = s ? std::strtoul(s, nullptr, 10) : 0ul;
      shape = style < styles.size() ? styles[style] : DateShape::none;
      value.clear();
    } else if (name == "rPh") {
      in_phonetic = true;  // reading aids of East Asian text, not part of the cell's value
    } else if ((name == "v" || name == "t") && !in_phonetic) {
      in_value = true;
    }
  };
  w.on_text = [&](std::string_view text) {
    if (!in_value) return;
    if (value.size() + text.size() > limits.max_cell_bytes) {
      const auto [zh, en] = place(cell_col.value_or(0));
      w.failure = invalid(tr(zh + "：单元格超过 " + std::to_string(limits.max_cell_bytes) + " 字节",
                             en + ": a cell is longer than " + std::to_string(limits.max_cell_bytes) + " bytes"));
    } else {
      value.append(text);
    }
  };
  w.on_end = [&](std::string_view name) {
    if (name == "v" || name == "t") {
      in_value = false;
    } else if (name == "rPh") {
      in_phonetic = false;
    } else if (name == "c" && cell_col) {
      std::string text;
      if (cell_type == "s") {
        char* end = nullptr;
        const unsigned long index = std::strtoul(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || index >= shared.size()) {
          w.failure = not_xlsx();
          return;
        }
        text = shared[index];
      } else if (cell_type == "b") {
        text = value == "1" ? "TRUE" : "FALSE";
      } else if (cell_type == "n") {
        const auto date = shape == DateShape::none ? std::nullopt : date_text(value, shape, date1904);
        text = date ? *date : number_text(value);
      } else if (cell_type == "d") {
        text = iso_date_text(value);
      } else {
        text = value;  // inlineStr, str (a formula's cached text), e (#N/A and the like)
      }
      next_col = *cell_col + 1;
      if (text.find_first_not_of(" \t") == std::string::npos) return;  // blanks stay implicit
      if (row.size() <= *cell_col) {
        cells += *cell_col + 1 - row.size();
        if (cells > limits.max_cells) {
          w.failure = too_many_cells(limits);
          return;
        }
        row.resize(*cell_col + 1);
      }
      if (auto held = zip.hold(text.size()); !held) {
        w.failure = held.error();
        return;
      }
      row[*cell_col] = std::move(text);
    } else if (name == "row") {
      if (row.empty()) return;
      // The header and one row past the limit, so that the table can say which limit it is.
      if (grid.rows.size() > limits.max_rows + 1) {
        w.failure = too_many_rows(limits);
        return;
      }
      row.shrink_to_fit();
      grid.rows.push_back(std::move(row));
      grid.row_numbers.push_back(row_number);
      row.clear();
    }
  };
  auto found = zip.walk(ref.path, w);
  if (!found) return found.error();
  if (!*found) return not_xlsx();
  return grid;
}

}  // namespace

Result<Grid> read_xlsx_rows(std::string_view bytes, const ReadLimits& limits, std::string_view sheet) {
  Archive zip(bytes, limits.max_unpacked_bytes);
  if (!zip.open()) return not_xlsx();

  auto book = read_workbook(zip);
  if (!book) return book.error();
  auto styles = read_styles(zip);
  if (!styles) return styles.error();

  std::vector<std::string> shared;
  {
    bool in_si = false, in_t = false, in_phonetic = false;
    std::string current;
    XmlWalk w;
    w.on_start = [&](std::string_view name, const char**) {
      if (name == "si") { in_si = true; current.clear(); }
      else if (name == "rPh") in_phonetic = true;
      else if (name == "t" && in_si && !in_phonetic) in_t = true;
    };
    w.on_end = [&](std::string_view name) {
      if (name == "t") in_t = false;
      else if (name == "rPh") in_phonetic = false;
      else if (name == "si") {
        in_si = false;
        // An empty entry is five bytes of XML that inflate from next to nothing, but a whole
        // string object once held.
        if (auto held = zip.hold(sizeof(std::string) + current.size()); !held) {
          w.failure = held.error();
          return;
        }
        shared.push_back(std::move(current));
        current.clear();
      }
    };
    w.on_text = [&](std::string_view text) {
      if (!in_t) return;
      if (current.size() + text.size() > limits.max_cell_bytes)
        w.failure = invalid(tr("单元格超过 " + std::to_string(limits.max_cell_bytes) + " 字节",
                               "A cell is longer than " + std::to_string(limits.max_cell_bytes) + " bytes"));
      else current.append(text);
    };
    if (auto r = zip.walk("xl/sharedStrings.xml", w); !r) return r.error();
  }

  std::vector<std::string> names;
  for (const auto& s : book->sheets) names.push_back(s.name);
  std::size_t cells = 0;
  if (!sheet.empty()) {
    auto it = std::find_if(book->sheets.begin(), book->sheets.end(), [&](const SheetRef& s) { return s.name == sheet; });
    if (it == book->sheets.end())
      return invalid(tr("工作簿中没有工作表「" + std::string(sheet.substr(0, 60)) + "」",
                        "The workbook has no sheet \"" + std::string(sheet.substr(0, 60)) + "\""));
    auto grid = read_sheet(zip, *it, shared, *styles, book->date1904, limits, cells);
    if (!grid) return grid.error();
    grid->sheets = std::move(names);
    return grid;
  }
  // The first sheet holding anything: a cover or notes sheet may be empty.
  for (const auto& ref : book->sheets) {
    auto grid = read_sheet(zip, ref, shared, *styles, book->date1904, limits, cells);
    if (!grid) return grid.error();
    if (!grid->rows.empty() || &ref == &book->sheets.back()) {
      grid->sheets = std::move(names);
      return grid;
    }
  }
  return not_xlsx();
}

Result<Table> read_xlsx(std::string_view bytes, const ReadLimits& limits, std::string_view sheet) {
  auto grid = read_xlsx_rows(bytes, limits, sheet);
  if (!grid) return grid.error();
  return table_of(std::move(*grid), limits);
}

}  // namespace tovrel::migration
