#pragma once
// The reads behind the receivable report: settlements with their period and totals, and the money
// that paid them out (confirmed receipts and matched platform records naming the settlement),
// each in its own currency and with its own day. Scoped to one organisation; read only.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "date.h"
#include "db/db.h"
#include "db/list_query.h"
#include "money.h"
#include "settlement/day_converter.h"

namespace tovrel::funds {

struct ReceivableSettlement {
  std::int64_t id = 0;
  std::string settlement_id, marketplace, currency;
  std::optional<std::int64_t> start_at, end_at, deposit_at;
  Money total;
};

// One amount paid towards a settlement, as it was received.
struct SettlementPayment {
  std::int64_t settlement_ref = 0;
  Money amount;
  std::string currency;
  Date day;
};

class ReceivableRepository {
 public:
  explicit ReceivableRepository(db::Sql& sql) : sql_(sql) {}

  // Latest period end first; search matches the settlement number, marketplace or store, literally.
  Result<std::int64_t> count(std::int64_t org_id, const std::optional<std::string>& search);
  Result<std::vector<ReceivableSettlement>> page(std::int64_t org_id, const std::optional<std::string>& search,
                                                 const db::Paging& paging);
  // Every settlement of the organisation, for the summary.
  Result<std::vector<ReceivableSettlement>> all(std::int64_t org_id);
  // Payouts towards the given settlements (by row id), or towards all of them when refs is absent.
  Result<std::vector<SettlementPayment>> payouts(std::int64_t org_id, const std::optional<std::vector<std::int64_t>>& refs);

 private:
  db::Sql& sql_;
};

// The day a settlement's period ended, else its deposit or start day (today when it names none):
// the aging counts from it and the report's dollar figures are taken at it.
Date period_end_of(const ReceivableSettlement& s);

// Paid out per settlement row, in each settlement's currency, every payout converted at its own
// day; payouts towards settlements not in the list are left out. A payout in another currency with
// no rate for its day is left out of its settlement's figure and noted in left_out.
Result<std::map<std::int64_t, Money>> paid_per_settlement(db::Sql& sql, std::int64_t org_id,
                                                          const std::vector<ReceivableSettlement>& settlements,
                                                          const std::vector<SettlementPayment>& payouts,
                                                          settlement::Unconverted& left_out);

}  // namespace tovrel::funds
