/*
 * Seeds demo accounting. Books are opened for both demo organisations, then the demo organisation
 * gets the periods of every year from its books' first month up to today's year. Any failure is
 * returned at once.
 */
#include "accounting/vouchers/demo_vouchers.h"

#include "accounting/setup/books.h"

namespace tovrel::accounting {

Date demo_books_start(Date today) {
  // Counts back kDemoBookMonths - 1 months and wraps across years. For example, 2032-02 gives m =
  // 2 - 3 = -1, which becomes 11 in 2031, so the books start on 2031-11-01.
  int y = today.year, m = today.month - (kDemoBookMonths - 1);
  while (m < 1) m += 12, --y;
  return first_day_of_month(y, m);
}

Result<void> seed_demo_accounting_on(db::Sql& tx, const demo::DemoOrgs& orgs, std::int64_t now_ms, Date today) {
  for (auto org : {orgs.demo_org_id, orgs.second_org_id})
    if (auto open = ensure_books_in(tx, org, now_ms, today); !open) return open;
  const Date first = demo_books_start(today);
  // When the four months cross a new year, both years get their periods.
  for (int year = first.year; year <= today.year; ++year)
    if (auto made = init_year_periods(tx, orgs.demo_org_id, year, now_ms, today); !made) return made.error();
  return {};
}

Result<void> seed_demo_accounting(db::Sql& tx, const demo::DemoOrgs& orgs, std::int64_t now_ms) {
  return seed_demo_accounting_on(tx, orgs, now_ms, local_date_of(now_ms));
}

}  // namespace tovrel::accounting
