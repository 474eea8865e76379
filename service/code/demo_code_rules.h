#pragma once
#include <cstdint>

#include "db/db.h"
#include "demo/demo_seed.h"

namespace tovrel::code {

// A few rules in the demo company, so the generation page has something to issue from: a daily
// receipt number, a voucher number rule left switched off, and an asset code with a department
// parameter. Their codes are not the ones other areas number from, so the demo's receipts and
// vouchers keep numbering as before until someone sets such a rule up.
Result<void> seed_demo_code_rules(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

}  // namespace tovrel::code
