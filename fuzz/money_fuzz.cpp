// Amounts reach the service as text and as JSON numbers from every form and import; the parser is
// the one door they pass, so whatever it lets in must be a value Money can carry and print back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "check.h"
#include "money.h"

using tovrel::Money;

namespace {

void check_accepted(const Money& m) {
  FUZZ_REQUIRE(m.cents <= Money::kMaxCents && m.cents >= -Money::kMaxCents, "an accepted amount is within the limit");
  const auto printed = m.to_string();
  auto back = Money::parse(printed);
  FUZZ_REQUIRE(back.ok(), "the printed form of an amount parses");
  FUZZ_REQUIRE(back->cents == m.cents, "an amount survives printing and parsing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto m = Money::parse(text)) {
    check_accepted(*m);
  } else {
    FUZZ_REQUIRE(m.error().code == "invalid" && !m.error().message.empty(), "a refused amount says why");
  }

  // The same bytes as a JSON value: strings, integers and numbers with fractions take other paths.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_discarded()) {
    if (auto m = Money::from_json(json)) {
      check_accepted(*m);
      // A JSON integer is whole units: accepted, it is exactly that many hundred cents.
      if (json.is_number_unsigned())
        FUZZ_REQUIRE(m->cents >= 0 && static_cast<std::uint64_t>(m->cents) == json.get<std::uint64_t>() * 100,
                     "a JSON integer is read as whole units");
      else if (json.is_number_integer())
        FUZZ_REQUIRE(m->cents == json.get<std::int64_t>() * 100, "a JSON integer is read as whole units");
    } else {
      FUZZ_REQUIRE(!m.error().message.empty(), "a refused amount says why");
    }
  }
  return 0;
}
