#pragma once
// The profit analysis's one read: the settlement lines that may fall in a posting period, with their
// settlement's number, store, marketplace and currency. Scoped to one organisation, read only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"
#include "date.h"
#include "db/db.h"

namespace tovrel::profit {

struct AnalysisLine {
  std::int64_t settlement_ref = 0;
  std::string settlement_id;
  std::int64_t shop_id = 0;
  std::string marketplace, currency;
  std::string transaction_type, amount_type, amount_description;
  std::int64_t cents = 0;
  std::optional<std::int64_t> posted_at;
  std::string order_id, sku;
  std::optional<std::int64_t> quantity;
  std::optional<std::int64_t> settlement_at;  // the settlement's deposit, else its start: where an undated line is counted
};

// Lines posted from..to (UTC days), and the undated lines of settlements deposited (else started) then.
Result<void> each_analysis_line(db::Sql& sql, std::int64_t org_id, const Date& from, const Date& to,
                                const std::function<Result<void>(AnalysisLine)>& visit);

}  // namespace tovrel::profit
