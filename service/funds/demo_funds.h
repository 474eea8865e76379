#pragma once
#include <cstdint>

#include "db/db.h"
#include "demo/demo_seed.h"

namespace tovrel::funds {

// A year of postings over the demo company's bank cards, Alipay, WeChat and petty cash.
Result<void> seed_demo_funds(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

// Two US-dollar collection accounts of the demo company, one with two months of Walmart payouts.
Result<void> seed_demo_payment_platforms(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

// The Amazon payouts of the demo settlements, each in a WorldFirst wallet of its currency and
// matched to its settlement, all but the last deposit day's, which is still due.
Result<void> seed_demo_settlement_payouts(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

}  // namespace tovrel::funds
