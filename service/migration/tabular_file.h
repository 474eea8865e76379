#pragma once
// Reading the files other systems export: .csv (UTF-8 with or without BOM, or GB18030; comma, tab
// or semicolon) and .xlsx (the first worksheet). Everything in these files comes from outside, so
// every reader is strict and bounded: a malformed file is refused with the reason, never guessed
// at, and no file can make the service hold more than the limits allow.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tovrel::migration {

struct ReadLimits {
  std::size_t max_rows = 50'000;         // data rows, the header not counted
  std::size_t max_columns = 512;
  std::size_t max_cell_bytes = 32'768;
  std::size_t max_unpacked_bytes = 256u << 20;  // all .xlsx parts read, after decompression
};

// The header row and the data rows, every cell as text. Data rows have exactly as many cells as
// the header (short rows are filled with ""); rows with no text at all are left out, and
// row_numbers keeps each kept row's line in the file (the header being 1).
struct Table {
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::size_t> row_numbers;
};

enum class FileKind { csv, xlsx, unknown };
FileKind kind_of(std::string_view file_name);

// UTF-8 (a BOM is dropped) when the bytes are valid UTF-8, else GB18030 converted to UTF-8.
// UTF-16 and bytes valid in neither are refused.
Result<std::string> decode_text(std::string_view bytes);

// Delimited text; the delimiter is the one of comma, tab or semicolon found most often in the
// header line outside quotes (comma when none is).
Result<Table> read_delimited(std::string_view utf8_text, const ReadLimits& limits);
Result<Table> read_xlsx(std::string_view bytes, const ReadLimits& limits);
// By the file name's extension.
Result<Table> read_table(std::string_view file_name, std::string_view bytes, const ReadLimits& limits);

}  // namespace tovrel::migration
