// Workbooks uploaded for import. An input starting "PK" is taken as the archive itself, which
// exercises the in-memory archive access; any other input is split at \x01 into the parts of a
// workbook (shared strings, first worksheet, workbook, workbook relationships) and packed into a
// valid archive here, so mutations reach the XML readers instead of dying at the archive's checksum.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table_check.h"

using namespace tovrel::migration;

namespace {

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// An archive of stored (uncompressed) entries.
std::string stored_zip(const std::vector<std::pair<std::string, std::string_view>>& parts) {
  std::string out, central;
  for (const auto& [name, content] : parts) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
    const auto offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x04034b50);
    put16(out, 20), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0x21);  // version, flags, stored, time, date
    put32(out, crc), put32(out, content.size()), put32(out, content.size());
    put16(out, name.size()), put16(out, 0);
    out += name;
    out += content;

    put32(central, 0x02014b50);
    put16(central, 20), put16(central, 20), put16(central, 0), put16(central, 0), put16(central, 0), put16(central, 0x21);
    put32(central, crc), put32(central, content.size()), put32(central, content.size());
    put16(central, name.size()), put16(central, 0), put16(central, 0), put16(central, 0), put16(central, 0);
    put32(central, 0), put32(central, offset);
    central += name;
  }
  const auto central_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0), put16(out, 0), put16(out, parts.size()), put16(out, parts.size());
  put32(out, central.size()), put32(out, central_offset), put16(out, 0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ReadLimits limits;
  limits.max_rows = 64;
  limits.max_columns = 16;
  limits.max_cell_bytes = 256;
  limits.max_unpacked_bytes = 1 << 20;
  limits.max_cells = 512;

  std::string archive;
  if (input.starts_with("PK")) {
    archive = input;
  } else {
    static const char* const kNames[] = {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml", "xl/workbook.xml",
                                         "xl/_rels/workbook.xml.rels", "xl/styles.xml"};
    std::vector<std::pair<std::string, std::string_view>> parts;
    std::string_view rest = input;
    for (std::size_t i = 0; i < std::size(kNames) && !rest.empty(); ++i) {
      const auto cut = rest.find('\x01');
      // An empty part is left out of the archive, as a workbook without shared strings has none.
      if (cut != 0) parts.emplace_back(kNames[i], rest.substr(0, cut));
      rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    }
    archive = stored_zip(parts);
  }

  if (auto table = read_xlsx(archive, limits)) check_table(*table, limits, false);
  else FUZZ_REQUIRE(!table.error().message.empty(), "a refused file says why");
  return 0;
}
