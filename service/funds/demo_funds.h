#pragma once
#include <cstdint>

#include "db/db.h"
#include "demo/demo_seed.h"

namespace tovrel::funds {

// The demo company's dollar bank account.
inline constexpr const char* kDollarAccount = "中国银行美元户";

// A year of postings over the demo company's bank cards, Alipay, WeChat and petty cash, none of
// which goes below zero on its own; the documents seeded later add theirs.
Result<void> seed_demo_funds(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

// Two US-dollar collection accounts of the demo company, one with two months of Walmart payouts.
Result<void> seed_demo_payment_platforms(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

// The Amazon payouts of the demo settlements, each in a WorldFirst wallet of its currency and
// matched to its settlement, all but the last deposit day's, which is still due.
Result<void> seed_demo_settlement_payouts(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

}  // namespace tovrel::funds
