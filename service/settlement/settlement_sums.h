#pragma once
// Keeps what the settlement centre reads in step with the imported settlements: a settlement's
// store and marketplace, and its lines summed per posted day and seller SKU (settlement_day_sums).
// Called inside the transaction that imports the settlement's lines.
#include <cstdint>

#include "common/result.h"
#include "db/db.h"

namespace tovrel::settlement {

Result<void> record_settlement(db::Sql& sql, std::int64_t org_id, std::int64_t settlement_ref);

// The reverse of record_settlement, for a settlement about to be deleted with its lines (an undone
// import): its lines leave the day sums and their days are converted again on the next read.
Result<void> forget_settlement(db::Sql& sql, std::int64_t org_id, std::int64_t settlement_ref);

// Adds to the day sums the positive part of each bucket of the settlements imported before those
// parts were kept, once, at start-up (under the start-up lock, before the first request). Answers
// how many settlements it completed.
Result<int> add_pending_gains(db::Db& db);

}  // namespace tovrel::settlement
