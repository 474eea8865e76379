#pragma once
// The demo company's books, made from its own documents the way its bookkeeper would make them:
// the money subjects named and linked as the fund accounts are, an opening voucher that starts the
// books where the accounts stood, every settlement and every money document in the book months
// drafted by the program's own posting, payroll and depreciation by hand, the months' cost of goods
// as month end generates it, then reviewed, posted and closed up to last month.
#include <cstdint>

#include "db/db.h"
#include "demo/demo_seed.h"

namespace tovrel::demo {

// Brings the stored settlement figures up to date (in transactions of their own), which the cost of
// goods is read from. Runs before seed_demo_books' transaction.
Result<void> prepare_demo_books(db::Db& db, const DemoOrgs& orgs);

// Runs after every document step. A database whose demo books were seeded by an earlier release
// (it holds vouchers already) keeps them.
Result<void> seed_demo_books(db::Sql& tx, const DemoOrgs& orgs, std::int64_t now_ms);

}  // namespace tovrel::demo
