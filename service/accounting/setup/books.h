#pragma once
// An organisation's books: its chart of accounts and its accounting periods.
//
// Books open on first use: the first accounting call of an organisation (or the demo seeding)
// writes the standard chart of accounts (chart_of_accounts.h) and the twelve monthly periods of
// the current year, with the month of today as the current period. Other areas that read
// subjects or periods (pickers, ledgers, reports) call ensure_books first, so that a new
// organisation never sees an empty chart.
//
// Tables (migration 0100): accounting_subjects (subject_code, subject_name, subject_level,
// parent_code, subject_type 1-5, direction 1 debit / 2 credit, is_leaf, status 1 enabled / 0
// disabled) and accounting_periods (period_code "YYYYMM", period_name, start_date, end_date,
// status 1 open / 2 closing / 3 closed, is_current), both keyed by org_id.
#include <cstdint>
#include <string_view>

#include "date.h"
#include "db/db.h"

namespace tovrel::accounting {

// Cheap when the books are open (one indexed read); otherwise opens them in one transaction.
// Safe to call from concurrent requests.
Result<void> ensure_books(db::Db& db, std::int64_t org_id, std::int64_t now_ms, Date today = today_local());

// The same, inside a transaction the caller already holds (demo seeding).
Result<void> ensure_books_in(db::Sql& tx, std::int64_t org_id, std::int64_t now_ms, Date today = today_local());

// Creates the monthly periods of a year that the organisation does not have yet. A month that
// would overlap a period with another code refuses the whole year (code "conflict"). When the
// organisation has no current period, the period holding today (if created) becomes current.
Result<int> init_year_periods(db::Sql& sql, std::int64_t org_id, int year, std::int64_t now_ms,
                              Date today = today_local());

// The accounting standard whose statement formats a company keeps (reports/standard_reports.h),
// chosen when it writes its chart of accounts. A company that never chose one keeps the statements
// every company starts with.
inline constexpr std::string_view kSmallBusinessStandard = "SMALL_BUSINESS";  // 小企业会计准则
inline constexpr std::string_view kEnterpriseStandard = "ENTERPRISE";         // 企业会计准则, general-enterprise formats
inline bool is_accounting_standard(std::string_view standard) {
  return standard == kSmallBusinessStandard || standard == kEnterpriseStandard;
}

// Records the choice; the books must be open. Under the books row's lock, so two choices made at
// once end as the later one.
Result<void> choose_accounting_standard(db::Sql& tx, std::int64_t org_id, std::string_view standard);

}  // namespace tovrel::accounting
