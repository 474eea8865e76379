#pragma once
// Amounts inside sentences people read ("未回款 48,284.45 USD"), grouped as every page writes them.
// Money::to_string stays plain: JSON, files and exports are read back by programs.
#include <cstdint>
#include <string>

#include "money.h"

namespace tovrel {

inline std::string grouped(Money amount) {
  const std::string plain = amount.to_string();  // "-48284.45"
  const std::size_t sign = plain.starts_with('-') ? 1 : 0;
  const std::size_t point = plain.find('.');
  std::string out = plain.substr(0, sign);
  for (std::size_t i = sign; i < point; ++i) {
    if (i > sign && (point - i) % 3 == 0) out += ',';
    out += plain[i];
  }
  return out + plain.substr(point);
}

// A count inside a sentence ("超过 200,000 行"), grouped like the amounts beside it.
inline std::string grouped_count(std::uint64_t count) {
  const std::string plain = std::to_string(count);
  std::string out;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (i > 0 && (plain.size() - i) % 3 == 0) out += ',';
    out += plain[i];
  }
  return out;
}

}  // namespace tovrel
