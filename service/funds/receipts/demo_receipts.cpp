#include "funds/receipts/demo_receipts.h"

#include <array>

#include "funds/accounts/fund_setup.h"
#include "funds/journal/journal_rules.h"
#include "funds/payments/payment_rules.h"
#include "funds/receipts/receipt_actions.h"
#include "funds/receipts/receipt_repository.h"

namespace tovrel::funds {

namespace {

struct Kind {
  const char* source;
  const char* currency;
  const char* shop;
  std::int64_t low_cents, high_cents;
  const char* remark;
};

// Each marketplace pays out in its own currency; platform withdrawals arrive in yuan or dollars.
constexpr std::array kKinds{
    Kind{"amazon-settlement", "USD", "Tovrel Home US", 3'000'00, 18'000'00, "Amazon US 结算回款"},
    Kind{"amazon-settlement", "EUR", "Tovrel Home DE", 1'500'00, 9'000'00, "Amazon DE 结算回款"},
    Kind{"amazon-settlement", "GBP", "Tovrel Home UK", 1'200'00, 7'000'00, "Amazon UK 结算回款"},
    Kind{"amazon-settlement", "JPY", "Tovrel Home JP", 180'000'00, 1'200'000'00, "Amazon JP 结算回款"},
    Kind{"multi-channel", "CAD", "Tovrel Home CA", 800'00, 5'000'00, "多渠道配送回款"},
    Kind{"amazon-settlement", "AUD", "Tovrel Home AU", 900'00, 6'000'00, "Amazon AU 结算回款"},
    Kind{"collection-platform", "CNY", "", 20'000'00, 120'000'00, "PingPong 提现到账"},
    Kind{"collection-platform", "USD", "", 2'000'00, 10'000'00, "WorldFirst 提现"},
    Kind{"other", "CNY", "", 500'00, 5'000'00, "供应商退款"},
};

}  // namespace

Result<void> seed_demo_receipts(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms) {
  const std::int64_t org = orgs.demo_org_id;
  if (auto ready = ensure_fund_setup(sql, org, now_ms); !ready) return ready.error();
  auto account = sql.query_one("SELECT id FROM fund_accounts WHERE org_id = ? AND account_name = ? AND status = 1", org,
                               "招商银行基本户");
  if (!account) return account.error();
  const std::optional<std::int64_t> bank = *account ? std::optional{(*account)->integer(0)} : std::nullopt;

  ReceiptRepository repo(sql);
  const std::int64_t day_ms = 86'400'000;
  std::uint64_t seed = 2026'0415;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::int64_t>(seed >> 33);
  };
  const int count = 36;
  for (int i = 0; i < count; ++i) {
    const int back = 90 - i * 88 / count;  // oldest first, the newest two days ago
    const Date day = local_date_of(now_ms - back * day_ms);
    const Kind& k = kKinds[static_cast<std::size_t>(i) % kKinds.size()];
    ReceiptFields f;
    f.account_id = bank;
    f.shop_id = k.shop;
    f.source = k.source;
    f.currency = k.currency;
    f.amount = Money{k.low_cents + next() % (k.high_cents - k.low_cents)};
    f.receipt_date = day;
    f.remark = k.remark;
    // No settlement number: the settlements are seeded after the receipts, and a receipt may name
    // only one the company holds. The draw that once made one is kept, so the amounts stay as they were.
    if (f.source == std::string("amazon-settlement")) next();
    const std::int64_t created = local_day_start_ms(day) + 10 * 3'600'000 + next() % 3'600'000;
    auto made = repo.add(org, f, orgs.demo_admin_id, created);
    if (!made) return made.error();
    // The last weeks are still waiting for the bank; a few earlier ones were entered twice and voided.
    if (back <= 14 || !bank) continue;
    if (i % 7 == 4) {
      if (auto v = repo.void_receipt(org, made->first, orgs.demo_admin_id, created + 3'600'000); !v) return v.error();
      continue;
    }
    auto r = repo.find(org, made->first);
    if (!r) return r.error();
    if (auto c = confirm_receipt(sql, org, **r, orgs.demo_admin_id, created + 2 * 3'600'000); !c) return c.error();
  }
  return {};
}

}  // namespace tovrel::funds
