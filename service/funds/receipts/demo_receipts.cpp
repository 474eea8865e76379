#include "funds/receipts/demo_receipts.h"

#include <algorithm>

#include "funds/accounts/fund_setup.h"
#include "funds/journal/journal_rules.h"
#include "funds/payments/payment_rules.h"
#include "funds/receipts/receipt_actions.h"
#include "funds/receipts/receipt_repository.h"

namespace tovrel::funds {

namespace {

constexpr std::int64_t kDayMs = 86'400'000;
// The newest withdrawals are still on their way to the bank.
constexpr int kOnTheWayDays = 3;

}  // namespace

Result<void> seed_demo_receipts(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms) {
  const std::int64_t org = orgs.demo_org_id;
  if (auto ready = ensure_fund_setup(sql, org, now_ms); !ready) return ready.error();
  auto account = sql.query_one("SELECT id FROM fund_accounts WHERE org_id = ? AND account_name = ? AND status = 1", org,
                               "招商银行基本户");
  if (!account) return account.error();
  if (!*account) return {};
  const std::int64_t bank = (*account)->integer(0);

  // Every Amazon payout that reached a wallet is withdrawn to the bank the day it arrives, in yuan at
  // that day's rate, the deposit day's, at which the settlement's voucher booked what Amazon owed:
  // the bank's money in is the stores' own settlements, and the receivable is cleared to the cent.
  auto payouts = sql.query(
      "SELECT r.amount_cents, r.currency_code, r.posted_at, r.settlement_id, s.seller_account, a.account_name"
      " FROM payment_platform_records r JOIN payment_platform_accounts a ON a.org_id = r.org_id AND a.id = r.account_id"
      " JOIN amazon_settlements s ON s.org_id = r.org_id AND s.settlement_id = r.settlement_id"
      " WHERE r.org_id = ? AND r.reconcile_status = 'matched' AND r.posted_at >= ? AND r.amount_cents > 0"
      " ORDER BY r.posted_at, r.id",
      org, now_ms - kDemoWithdrawnDays * kDayMs);
  if (!payouts) return payouts.error();
  const Date today = local_date_of(now_ms);
  ReceiptRepository repo(sql);
  std::uint64_t seed = 2026'0415;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::int64_t>(seed >> 33);
  };
  int n = 0;
  for (const auto& p : *payouts) {
    const Date day = local_date_of(p.integer(2));
    ReceiptFields f;
    f.account_id = bank;
    f.shop_id = p.text(4);
    f.source = "collection-platform";
    f.currency = p.text(1);
    f.amount = Money{p.integer(0)};
    f.receipt_date = day;
    // The wallet's payout is what names the settlement (and counts it received); the withdrawal
    // only says where the money came from, so no settlement is received twice.
    f.remark = p.text(5) + " 提现（Amazon 结算 " + p.text(3) + "）";
    const std::int64_t created = std::min(p.integer(2) + 3'600'000 + next() % 3'600'000, now_ms - 60'000);
    auto made = repo.add(org, f, orgs.demo_admin_id, created);
    if (!made) return made.error();
    if (days_since_epoch(today) - days_since_epoch(day) < kOnTheWayDays) continue;
    auto r = repo.find(org, made->first);
    if (!r) return r.error();
    if (auto c = confirm_receipt(sql, org, **r, orgs.demo_admin_id, created + 2 * 3'600'000); !c) return c.error();
    // Now and then a withdrawal was entered twice, and the copy voided.
    if (++n % 40 == 7) {
      auto copy = repo.add(org, f, orgs.demo_admin_id, created + 600'000);
      if (!copy) return copy.error();
      if (auto v = repo.void_receipt(org, copy->first, orgs.demo_admin_id, created + 3'600'000); !v) return v.error();
    }
  }
  return {};
}

}  // namespace tovrel::funds
