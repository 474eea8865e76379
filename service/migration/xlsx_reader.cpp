// The first worksheet of an .xlsx file, read with minizip from memory and expat. The archive and
// its XML come from outside: every part is read with a cap on its unpacked size (counted as it is
// inflated, since a zip's stated sizes can lie), and expat refuses entity expansion attacks.
#include <expat.h>
#include <minizip/unzip.h>

#include <cstring>
#include <map>
#include <algorithm>
#include <functional>
#include <optional>
#include <set>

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

  // The part's bytes, nullopt when absent; an Error when unreadable or over the budget.
  Result<std::optional<std::string>> read(const std::string& name) {
    if (unzLocateFile(zip_, name.c_str(), 0) != UNZ_OK) return std::optional<std::string>{};
    if (unzOpenCurrentFile(zip_) != UNZ_OK) return not_xlsx();
    std::string out;
    char buf[65536];
    for (;;) {
      const int n = unzReadCurrentFile(zip_, buf, sizeof buf);
      if (n < 0) {
        unzCloseCurrentFile(zip_);
        return not_xlsx();
      }
      if (n == 0) break;
      if (static_cast<std::size_t>(n) > budget_) {
        unzCloseCurrentFile(zip_);
        return too_large(tr("文件解压后过大", "The file is too large once unpacked"));
      }
      budget_ -= n;
      out.append(buf, n);
    }
    if (unzCloseCurrentFile(zip_) != UNZ_OK) return not_xlsx();  // CRC mismatch
    return std::optional<std::string>{std::move(out)};
  }

 private:
  MemoryFile file_;
  std::size_t budget_;
  unzFile zip_ = nullptr;
};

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

Result<void> walk_xml(const std::string& xml, XmlWalk& walk) {
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (!parser) return make_error("internal", "expat parser not created");
  XML_SetUserData(parser, &walk);
  XML_SetElementHandler(
      parser,
      [](void* data, const char* name, const char** attrs) {
        auto* w = static_cast<XmlWalk*>(data);
        if (w->on_start && !w->failure) w->on_start(local_name(name), attrs);
      },
      [](void* data, const char* name) {
        auto* w = static_cast<XmlWalk*>(data);
        if (w->on_end && !w->failure) w->on_end(local_name(name));
      });
  XML_SetCharacterDataHandler(parser, [](void* data, const char* text, int len) {
    auto* w = static_cast<XmlWalk*>(data);
    if (w->on_text && !w->failure) w->on_text(std::string_view(text, len));
  });
  // A spreadsheet part never needs a document type; refusing one refuses every entity trick.
  XML_SetStartDoctypeDeclHandler(parser, [](void* data, const char*, const char*, const char*, int) {
    auto* w = static_cast<XmlWalk*>(data);
    w->failure = not_xlsx();
  });
  const bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  if (walk.failure) return *walk.failure;
  if (!ok) return not_xlsx();
  return {};
}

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

// The worksheet the workbook lists first, by its relationship.
Result<std::string> first_sheet_path(Archive& zip) {
  auto book = zip.read("xl/workbook.xml");
  if (!book) return book.error();
  auto rels = zip.read("xl/_rels/workbook.xml.rels");
  if (!rels) return rels.error();
  if (!*book || !*rels) return std::string("xl/worksheets/sheet1.xml");
  std::string rel_id;
  XmlWalk w1;
  w1.on_start = [&](std::string_view name, const char** attrs) {
    if (name == "sheet" && rel_id.empty())
      if (const char* id = attr(attrs, "id")) rel_id = id;
  };
  if (auto r = walk_xml(**book, w1); !r) return r.error();
  std::string target;
  XmlWalk w2;
  w2.on_start = [&](std::string_view name, const char** attrs) {
    if (name != "Relationship") return;
    const char* id = attr(attrs, "Id");
    const char* t = attr(attrs, "Target");
    if (id && t && rel_id == id) target = t;
  };
  if (auto r = walk_xml(**rels, w2); !r) return r.error();
  if (target.empty()) return std::string("xl/worksheets/sheet1.xml");
  if (target.starts_with("/")) return target.substr(1);
  return "xl/" + target;
}

}  // namespace

Result<Table> read_xlsx(std::string_view bytes, const ReadLimits& limits) {
  Archive zip(bytes, limits.max_unpacked_bytes);
  if (!zip.open()) return not_xlsx();

  std::vector<std::string> shared;
  auto strings = zip.read("xl/sharedStrings.xml");
  if (!strings) return strings.error();
  if (*strings) {
    bool in_si = false, in_t = false;
    std::string current;
    // The table in memory counts against the unpacked budget as well: an empty entry is five bytes
    // of XML that inflate from next to nothing, but a whole string object once read.
    std::size_t held = 0;
    XmlWalk w;
    w.on_start = [&](std::string_view name, const char**) {
      if (name == "si") { in_si = true; current.clear(); }
      else if (name == "t" && in_si) in_t = true;
    };
    w.on_end = [&](std::string_view name) {
      if (name == "t") in_t = false;
      else if (name == "si") {
        in_si = false;
        held += sizeof(std::string) + current.size();
        if (held > limits.max_unpacked_bytes) {
          w.failure = too_large(tr("文件解压后过大", "The file is too large once unpacked"));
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
    if (auto r = walk_xml(**strings, w); !r) return r.error();
  }

  auto path = first_sheet_path(zip);
  if (!path) return path.error();
  auto sheet = zip.read(*path);
  if (!sheet) return sheet.error();
  if (!*sheet) return not_xlsx();

  std::vector<std::vector<std::string>> raw_rows;
  std::vector<std::size_t> raw_numbers;
  std::vector<std::string> row;
  std::size_t row_number = 0, next_col = 0;
  std::optional<std::size_t> cell_col;
  std::string cell_type, value;
  bool in_value = false;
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
        w.failure = invalid(tr("列数超过 " + std::to_string(limits.max_columns),
                               "More than " + std::to_string(limits.max_columns) + " columns"));
        return;
      }
      const char* t = attr(attrs, "t");
      cell_type = t ? t : "n";
      value.clear();
    } else if (name == "v" || name == "t") {
      in_value = true;
    }
  };
  w.on_text = [&](std::string_view text) {
    if (!in_value) return;
    if (value.size() + text.size() > limits.max_cell_bytes)
      w.failure = invalid(tr("单元格超过 " + std::to_string(limits.max_cell_bytes) + " 字节",
                             "A cell is longer than " + std::to_string(limits.max_cell_bytes) + " bytes"));
    else value.append(text);
  };
  w.on_end = [&](std::string_view name) {
    if (name == "v" || name == "t") {
      in_value = false;
    } else if (name == "c" && cell_col) {
      std::string text = value;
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
      }
      if (row.size() <= *cell_col) row.resize(*cell_col + 1);
      row[*cell_col] = std::move(text);
      next_col = *cell_col + 1;
    } else if (name == "row") {
      if (raw_rows.size() > limits.max_rows) {
        w.failure = invalid(tr("文件超过 " + std::to_string(limits.max_rows) + " 行的上限",
                               "The file has more than the " + std::to_string(limits.max_rows) + " rows allowed"));
        return;
      }
      raw_rows.push_back(std::move(row));
      raw_numbers.push_back(row_number);
      row.clear();
    }
  };
  if (auto r = walk_xml(**sheet, w); !r) return r.error();

  Table table;
  std::size_t first = 0;
  while (first < raw_rows.size() &&
         std::all_of(raw_rows[first].begin(), raw_rows[first].end(), [](const std::string& c) { return c.empty(); }))
    ++first;
  if (first == raw_rows.size()) return invalid(tr("文件是空的", "The file is empty"));
  table.headers = std::move(raw_rows[first]);
  std::set<std::string> seen;
  for (const auto& h : table.headers)
    if (!h.empty() && !seen.insert(h).second) return invalid(tr("列名重复：" + h, "Column name appears twice: " + h));
  for (std::size_t i = first + 1; i < raw_rows.size(); ++i) {
    auto& r = raw_rows[i];
    if (std::all_of(r.begin(), r.end(), [](const std::string& c) { return c.find_first_not_of(" \t") == std::string::npos; }))
      continue;
    if (r.size() > table.headers.size()) {
      const bool extra_blank = std::all_of(r.begin() + table.headers.size(), r.end(), [](const std::string& c) { return c.empty(); });
      if (!extra_blank)
        return invalid(tr("第 " + std::to_string(raw_numbers[i]) + " 行：列数多于表头",
                          "Line " + std::to_string(raw_numbers[i]) + ": more cells than the header has columns"));
    }
    r.resize(table.headers.size());
    table.rows.push_back(std::move(r));
    table.row_numbers.push_back(raw_numbers[i]);
  }
  if (table.rows.size() > limits.max_rows)
    return invalid(tr("文件超过 " + std::to_string(limits.max_rows) + " 行的上限",
                      "The file has more than the " + std::to_string(limits.max_rows) + " rows allowed"));
  return table;
}

}  // namespace tovrel::migration
