#pragma once
// A settlement to the books: one summary voucher on the subjects mapped for its store, dated on its
// deposit day, pending review. The receivable line is the deposit at that day's rate, exactly; every
// other kind of line (income, each fee class, refunds, advertising, reserves, charges to the
// seller's card) is converted on its own, and the cents that converting line by line leaves go to
// exchange gains and losses. A settlement is posted once: it keeps its voucher, and a second
// attempt is refused naming it (unless that voucher was deleted).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "code/code_engine.h"
#include "common/result.h"
#include "db/db.h"
#include "http/router.h"
#include "settlement/settlement_rules.h"

namespace tovrel::settlement {

// The buckets a voucher books, with the receivable, in the order the mapping shows them.
inline constexpr std::string_view kPostedBuckets[] = {"receivable", "principal", "commission", "fba",  "advertising",
                                                       "refund",     "other",     "reserve",    "card", "exchange"};
// The standard chart's subject for a bucket.
std::string_view default_subject(std::string_view bucket);

// Bucket → subject code for a store: its own rows, else the organisation's (store 0), else the defaults.
Result<std::map<std::string, std::string>> subject_map(db::Sql& sql, std::int64_t org_id, std::int64_t shop_id);
// Replaces the given buckets' subjects for a store (0: every store without its own); each must be
// an enabled leaf subject of the organisation.
Result<void> save_subject_map(db::Sql& sql, std::int64_t org_id, std::int64_t shop_id,
                              const std::map<std::string, std::string>& subjects, std::int64_t now_ms);

struct PostedVoucher {
  std::int64_t voucher_id = 0;
  std::string label;  // "记-007"
  // Set when the deposit's month was closed and the voucher went to the next open period instead.
  std::optional<std::string> note;
};
// Numbered as the books number every new voucher: from the code rule VOUCHER while that setting is on.
// The caller's transaction, for work that posts several settlements together with more of its own.
Result<PostedVoucher> post_settlement_in(db::Sql& tx, std::int64_t org_id, std::int64_t user_id, const code::Actor& actor,
                                         std::string_view settlement_id);
// In a transaction of its own, retried while the store is busy; the books are opened first if needed.
Result<PostedVoucher> post_settlement(db::Db& db, std::int64_t org_id, std::int64_t user_id, const code::Actor& actor,
                                      std::string_view settlement_id);

// "finance/erp/settlement/post" (one) and "finance/erp/settlement/post-batch" (each of a list, on its own).
void register_posting_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::settlement
