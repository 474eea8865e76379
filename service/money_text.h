#pragma once
// Amounts inside sentences people read ("未回款 48,284.45 USD"), grouped as every page writes them.
// Money::to_string stays plain: JSON, files and exports are read back by programs.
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

}  // namespace tovrel
