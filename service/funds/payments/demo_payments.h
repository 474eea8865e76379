#pragma once
#include <cstdint>

#include "db/db.h"
#include "demo/demo_seed.h"

namespace tovrel::funds {

// Four months of the demo company's purchase payment requests from five suppliers, in every
// status; the paid ones are paid out of the bank and Alipay accounts through the fund journal.
Result<void> seed_demo_payment_requests(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

// The bank each demo supplier is paid into, shown to the payer before paying.
Result<void> seed_demo_supplier_banks(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

}  // namespace tovrel::funds
