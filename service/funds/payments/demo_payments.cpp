/*
 * Seeds the demo organisation's payment requests and its suppliers' bank details.
 * seed_demo_payment_requests first makes sure the fund setup exists, then looks up two payment
 * methods and the freight fee item by name. It creates 60 requests over the last 120 days from a
 * fixed pseudo-random sequence and moves the older ones through review, payment, rejection or
 * voiding with apply_action, so the paid ones write journal postings. seed_demo_supplier_banks
 * fills the bank fields of the supplier rows whose names match kSuppliers.
 */
#include "funds/payments/demo_payments.h"

#include <cstdio>
#include <string>

#include "errors.h"
#include "funds/accounts/fund_setup.h"
#include "funds/journal/journal_rules.h"
#include "funds/payments/payment_actions.h"

namespace tovrel::funds {

namespace {

// Unit price in cents: 38'50 is 38.50.
struct Product {
  const char* name;
  const char* sku;
  std::int64_t unit_cents;
};

// Index s pairs supplier s with kProducts[s] here and with banks[s] in seed_demo_supplier_banks,
// so those arrays need at least as many entries as this one.
const char* const kSuppliers[] = {"义乌市恒达灯饰有限公司", "宁波佳美家居用品厂", "深圳市途野户外用品有限公司",
                                  "阳江市利刃五金制品厂", "杭州织锦地毯有限公司"};
// Each supplier makes one product line; a request buys one product, sometimes with its freight.
const Product kProducts[] = {{"北欧风台灯", "TH-LAMP-01", 38'50}, {"陶瓷马克杯 12 只装", "TH-MUG-12", 56'00},
                             {"双人帐篷", "TO-TENT-02", 129'00}, {"厨师刀套装", "TK-KNIFE-05", 88'80},
                             {"客厅地毯 160×230", "TH-RUG-07", 215'00}};

}  // namespace

// Stops at the first failing step and returns its error; this function rolls nothing back itself.
Result<void> seed_demo_payment_requests(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms) {
  const std::int64_t org = orgs.demo_org_id;
  if (auto ready = ensure_fund_setup(sql, org, now_ms); !ready) return ready.error();
  // An empty optional means the organisation has no method of that name.
  auto method_id = [&](const char* name) -> Result<std::optional<std::int64_t>> {
    auto row = sql.query_one("SELECT id FROM fund_payment_methods WHERE org_id = ? AND method_name = ?", org, name);
    if (!row) return row.error();
    return *row ? std::optional<std::int64_t>{(*row)->integer(0)} : std::nullopt;
  };
  auto bank = method_id("银行卡");
  if (!bank) return bank.error();
  auto alipay = method_id("支付宝");
  if (!alipay) return alipay.error();
  // An empty row leaves every request without a freight line.
  auto freight = sql.query_one("SELECT id FROM fund_fee_items WHERE org_id = ? AND item_name = '物流运费'", org);
  if (!freight) return freight.error();

  PaymentRepository repo(sql);
  const std::int64_t day_ms = 86'400'000;
  // A fixed seed gives the same numbers, suppliers and amounts on every run for the same now_ms.
  std::uint64_t seed = 4711;
  // One step of a 64-bit linear congruential sequence; unsigned arithmetic wraps modulo 2^64, and
  // the shift keeps the top 31 bits.
  auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return seed >> 33;
  };
  const int count = 60;
  for (int i = 0; i < count; ++i) {
    // i * 120 / count is 2i, so requests are two days apart: i = 0 gives 120 days back, i = 59
    // gives 2.
    const int days_back = 120 - i * 120 / count;  // oldest first, the last two days ago
    // Up to eight hours earlier still, so the times of day vary.
    const std::int64_t created = now_ms - days_back * day_ms - static_cast<std::int64_t>(next() % 28'800'000);
    const Date day = local_date_of(created);
    const std::size_t s = next() % std::size(kSuppliers);
    const Product& product = kProducts[s];
    NewRequest r;
    // The buffer is reused for both numbers; the longest, "PO" plus eight date digits plus four,
    // fits easily.
    char number[40];
    // The trailing i + 1 keeps each request number distinct even when two fall on one day.
    std::snprintf(number, sizeof number, "QK%04d%02d%02d%03d", day.year, day.month, day.day, i + 1);
    r.number = number;
    std::snprintf(number, sizeof number, "PO%04d%02d%02d%04d", day.year, day.month, day.day, static_cast<int>(next() % 10'000));
    r.purchase_no = number;
    r.supplier_name = kSuppliers[s];
    r.product_name = product.name;
    r.sku = product.sku;
    // Every fifth request, from i = 3 on, uses the second looked-up method.
    r.method_id = i % 5 == 3 ? *alipay : *bank;
    r.expected_pay_date = local_date_of(created + 7 * day_ms).to_string();
    r.created_by = orgs.demo_admin_id;
    r.created_at = created;
    // A small seller's orders: a few dozen units, about what the stores sell in a fortnight.
    const std::int64_t quantity = 5 + static_cast<std::int64_t>(next() % 25);
    r.lines.push_back({.fee_item_id = std::nullopt, .sku = product.sku, .amount = Money{quantity * product.unit_cents}});
    // Every third request, from i = 0, adds freight of 50.00 to 199.99.
    if (i % 3 == 0 && *freight)
      r.lines.push_back({.fee_item_id = (*freight)->integer(0), .sku = product.sku,
                         .amount = Money{50'00 + static_cast<std::int64_t>(next() % 150'00)}});
    if (i % 4 == 1) r.remark = "首批订单，验货后付款";
    auto id = repo.add(org, r);
    if (!id) return id.error();

    // Older requests have run their course; the last weeks still wait for review or payment.
    std::vector<PayAction> steps;
    // Over 60 days old: rejected when i % 7 == 2, else voided after approval when i % 11 == 4,
    // else approved and paid. From 31 to 60 days: approved, and also paid when i % 3 == 0.
    // Younger: pending, except approved when i % 4 == 3.
    if (days_back > 60) {
      if (i % 7 == 2) steps = {PayAction::reject};
      else if (i % 11 == 4) steps = {PayAction::approve, PayAction::void_request};
      else steps = {PayAction::approve, PayAction::pay};
    } else if (days_back > 30) {
      steps = i % 3 ? std::vector{PayAction::approve} : std::vector{PayAction::approve, PayAction::pay};
    } else if (i % 4 == 3) {
      steps = {PayAction::approve};
    }
    // A demo company without a default account for the method keeps its requests unpaid.
    auto payer = repo.default_account_of(org, *r.method_id);
    if (!payer) return payer.error();
    if (!*payer && !steps.empty() && steps.back() == PayAction::pay) steps.pop_back();
    std::int64_t at = created;
    for (auto action : steps) {
      // Each step lands one or two days after the previous one, but never later than a minute
      // before now.
      at = std::min(at + (1 + static_cast<std::int64_t>(next() % 2)) * day_ms, now_ms - 60'000);
      // The request is read again before every step, because the previous action changed its
      // status.
      auto found = repo.find(org, *id);
      if (!found) return found.error();
      if (!*found) return not_found("demo payment request");
      if (auto done = apply_action(sql, org, **found, action, orgs.demo_admin_id, at); !done) return done.error();
    }
  }
  return {};
}

// The account holder written is the supplier's own name; now_ms is not used.
Result<void> seed_demo_supplier_banks(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t) {
  struct Bank {
    const char* bank;
    const char* number;
  };
  const Bank banks[] = {{"中国农业银行义乌分行", "6228 4800 1234 5670 011"}, {"宁波银行鄞州支行", "5101 2210 0003 8871"},
                        {"招商银行深圳南山支行", "7559 2048 3310 601"}, {"中国工商银行阳江分行", "2013 0041 0920 0077 512"},
                        {"杭州银行萧山支行", "3301 0401 6000 2259 93"}};
  // Matching is by supplier name within the demo organisation; a name with no row updates nothing
  // and is not an error.
  for (std::size_t i = 0; i < std::size(kSuppliers); ++i) {
    auto done = sql.execute(
        "UPDATE payment_suppliers SET bank_name = ?, bank_account_name = ?, bank_account_no = ? WHERE org_id = ? AND supplier_name = ?",
        banks[i].bank, kSuppliers[i], banks[i].number, orgs.demo_org_id, kSuppliers[i]);
    if (!done) return done.error();
  }
  return {};
}

}  // namespace tovrel::funds
