// The demo company's two hand-kept ledgers. Its ad invoices are the bills behind the advertising its
// latest settlements already deducted, so the board, where the settlement line wins, shows the same
// figures with them as without; its channel orders lie within the demo rates' days, so the summary
// converts every one.
#include <string>

#include "date.h"
#include "settlement/ledgers/ledger_repository.h"
#include "settlement/ledgers/ledger_routes.h"

namespace tovrel::settlement::ledgers {

// Builds demo ad invoices from the company's recent settlements, then demo channel orders. The
// first add that fails stops the seeding and returns its error.
Result<void> seed_demo_ledgers(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms) {
  const std::int64_t org = orgs.demo_org_id;
  LedgerRepository repo(sql);
  // Takes the six newest shop, day and currency groups whose summed advertising is below zero,
  // since settlement sums keep costs negative. Sorting newest first makes invoices one and two the
  // latest.
  auto charged = sql.query(
      "SELECT h.shop_name, s.day, s.currency_code, SUM(s.advertising_cents) FROM settlement_day_sums s"
      " JOIN shops h ON h.id = s.shop_id AND h.org_id = s.org_id WHERE s.org_id = ? AND s.advertising_cents < 0"
      " GROUP BY h.shop_name, s.day, s.currency_code ORDER BY s.day DESC, h.shop_name LIMIT 6",
      org);
  if (!charged) return charged.error();
  int n = 0;
  for (const auto& r : *charged) {
    const auto day = Date::parse(r.text(1));
    // A day that does not parse is skipped before n grows, so invoice numbers stay consecutive.
    if (!day) continue;
    AdInvoice i;
    // For a day written yyyy-mm-dd, removing index 4 drops the first hyphen and then index 6 drops
    // the second, giving yyyymmdd. The counter suffix keeps two shops charged on the same day
    // apart.
    i.invoice_number = "ADV-" + std::string(r.text(1)).erase(4, 1).erase(6, 1) + "-" + std::to_string(++n);
    i.marketplace_name = r.text(0);
    // The billing period runs from seven days before the charged day to six days after, so the
    // charged day always falls inside it.
    i.billing_period_start = add_days(*day, -7);
    i.billing_period_end = add_days(*day, 6);
    i.issue_date = *day;
    i.due_date = add_days(*day, 30);
    // The settlement sum is negative because it is a cost; negating it gives the invoice a
    // positive amount.
    i.amount = Money{-r.integer(3)};
    i.currency = r.text(2);
    // The two newest invoices stay pending and the older ones are marked paid.
    i.status = n <= 2 ? "pending" : "paid";
    i.notes = "Sponsored Products";
    if (auto made = repo.add_invoice(org, i, orgs.demo_admin_id, now_ms); !made) return made.error();
  }

  struct Order {
    const char *channel, *number, *marketplace, *currency;
    int days_ago;
    std::int64_t amount, fee, net;
    const char* settle;
  };
  // Amounts are in cents, and each net equals amount less fee, for example 12999 - 417 = 12582.
  const Order orders[] = {
      {"shopify", "SH-10231", "tovrelhome.com", "USD", 3, 12999, 417, 12582, "unsettled"},
      {"shopify", "SH-10198", "tovrelhome.com", "USD", 9, 5998, 204, 5794, "settled"},
      {"ebay", "EB-2207-5531", "ebay.com", "USD", 12, 8999, 1183, 7816, "partial"},
      {"ebay", "EB-2207-4410", "ebay.de", "EUR", 16, 4599, 598, 4001, "settled"},
      {"self", "TV-000872", "Tovrel 官网", "USD", 20, 23997, 720, 23277, "settled"},
      {"offline", "OFF-1120", "展会零售", "USD", 27, 15000, 0, 15000, "settled"},
      {"other", "TT-88310", "TikTok Shop", "GBP", 33, 3299, 264, 3035, "unsettled"},
  };
  // Order dates count back from today's UTC date, so each seeded order keeps the same age in days.
  const Date today = utc_date_of(now_ms);
  for (const auto& o : orders) {
    ChannelOrder c;
    c.channel = o.channel;
    c.order_no = o.number;
    c.marketplace_name = o.marketplace;
    c.order_date = add_days(today, -o.days_ago);
    c.amount = Money{o.amount};
    c.currency = o.currency;
    c.fee = Money{o.fee};
    c.net = Money{o.net};
    c.settle_status = o.settle;
    if (auto made = repo.add_order(org, c, orgs.demo_admin_id, now_ms); !made) return made.error();
  }
  return {};
}

}  // namespace tovrel::settlement::ledgers
