// Exports of other systems, read as .csv: any bytes, in any of the encodings the reader guesses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "table_check.h"

using namespace tovrel::migration;

namespace {

// Strict UTF-8, as the reader promises its text to be.
bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra = c < 0x80 ? 0 : c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 9;
    if (extra == 9 || (extra > 0 && i + extra >= s.size())) return false;
    std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Small limits, so the fuzzer reaches them with small inputs.
  ReadLimits limits;
  limits.max_rows = 64;
  limits.max_columns = 16;
  limits.max_cell_bytes = 256;
  limits.max_cells = 512;

  if (auto text = decode_text(bytes)) FUZZ_REQUIRE(valid_utf8(*text), "decoded text is UTF-8");
  if (auto table = read_table("export.csv", bytes, limits)) check_table(*table, limits, true);
  else FUZZ_REQUIRE(!table.error().message.empty(), "a refused file says why");
  // The raw bytes straight into the delimited reader too: the decoder turns most random bytes away.
  if (auto table = read_delimited(bytes, limits)) check_table(*table, limits, true);
  return 0;
}
