#pragma once
#include <cstdint>

#include "db/db.h"
#include "demo/demo_seed.h"

namespace tovrel::funds {

// A year of postings over the demo company's bank cards, Alipay, WeChat and petty cash.
Result<void> seed_demo_funds(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

// Two US-dollar collection accounts of the demo company with two months of marketplace payouts.
Result<void> seed_demo_payment_platforms(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

}  // namespace tovrel::funds
