#pragma once
// Demo accounting: both demo organisations get their books, and the demo organisation the periods of
// its four months of books, ending this month. The vouchers come later, from the demo's documents
// (demo/demo_books), once those exist.
#include <cstdint>

#include "date.h"
#include "db/db.h"
#include "demo/demo_seed.h"

namespace tovrel::accounting {

inline constexpr int kDemoBookMonths = 4;
// The first day of the demo books: the first of the month kDemoBookMonths - 1 before today's.
Date demo_books_start(Date today);

Result<void> seed_demo_accounting(db::Sql& tx, const demo::DemoOrgs& orgs, std::int64_t now_ms);
// The same with a chosen today, for tests.
Result<void> seed_demo_accounting_on(db::Sql& tx, const demo::DemoOrgs& orgs, std::int64_t now_ms, Date today);

}  // namespace tovrel::accounting
