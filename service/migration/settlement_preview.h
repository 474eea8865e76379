#pragma once
// What a settlement batch will bring in, for the person about to commit it: one line per
// settlement (its period, currency, total and whether its lines add up to it) and the warnings
// that leave figures incomplete after the import (a store the organisation does not have, SKUs
// without a product or a cost, days without a rate for the settlement's currency).
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "db/db.h"
#include "money.h"

namespace tovrel::migration {

class SettlementPreview {
 public:
  // One row of the batch, as the preview normalised it.
  void add(const nlohmann::json& data);
  // {"settlements": [...], "warnings": [...]}, checked against the organisation's data now.
  Result<nlohmann::json> finish(db::Sql& sql, std::int64_t org_id, const std::string& store) const;

 private:
  struct Settlement {
    std::string start, end, currency;
    std::optional<Money> total;
    std::int64_t lines = 0;
    Money lines_total;
    bool overflow = false;
  };
  std::map<std::string, Settlement> settlements_;
  std::vector<std::string> order_;
  std::set<std::string> skus_;
  std::set<std::pair<std::string, std::string>> days_;  // currency, UTC day
};

}  // namespace tovrel::migration
