#include "funds/demo_funds.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "funds/accounts/fund_setup.h"
#include "funds/journal/journal_repository.h"
#include "funds/platforms/platform_repository.h"

namespace tovrel::funds {

namespace {

std::uint64_t lcg(std::uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return state >> 33;
}

std::int64_t local_ms(const Date& d, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm)) * 1000;
}

struct Flow {
  const char* account;
  const char* item;
  Direction direction;
  std::int64_t low_cents, high_cents;
  int every_days;     // on every n-th day; 0 when monthly
  int day_of_month;   // for monthly flows
};

// What a small seller's money does in a year besides its documents (the Amazon payouts withdrawn to
// the bank come as receipts, suppliers are paid by payment requests): salaries, rent and taxes leave
// the bank, freight and advertising the second bank, and the small accounts pay the office.
const Flow kFlows[] = {
    {"招商银行基本户", "工资社保", Direction::out, 8'200'00, 9'400'00, 0, 10},
    {"招商银行基本户", "房租水电", Direction::out, 2'300'00, 2'700'00, 0, 5},
    {"招商银行基本户", "税费", Direction::out, 300'00, 900'00, 0, 15},
    {"工商银行一般户", "物流运费", Direction::out, 500'00, 2'000'00, 15, 0},
    {"工商银行一般户", "广告推广", Direction::out, 400'00, 1'200'00, 0, 20},
    {"支付宝企业账户", "办公费用", Direction::out, 30'00, 400'00, 10, 0},
    {"支付宝企业账户", "平台费用", Direction::out, 100'00, 400'00, 0, 12},
    {"微信商户号", "办公费用", Direction::out, 20'00, 250'00, 15, 0},
    {"备用金", "办公费用", Direction::out, 20'00, 150'00, 15, 0},
};

// The accounts that only spend are topped up from the main bank once a month: the same amount out
// of one account and into the other, on the same day, both under kTransferItem.
struct Transfer {
  const char *from, *to;
  std::int64_t low_cents, high_cents;
  int day_of_month;
};
const Transfer kTransfers[] = {
    {"招商银行基本户", "工商银行一般户", 3'000'00, 4'000'00, 2},
    {"招商银行基本户", "支付宝企业账户", 1'200'00, 1'600'00, 3},
    {"招商银行基本户", "微信商户号", 400'00, 600'00, 3},
    {"招商银行基本户", "备用金", 200'00, 350'00, 1},
};

struct Target {
  const char* account;
  const char* method;
  bool is_default;
  std::int64_t balance_cents;  // the balance the year ends with (0: keep the account's own)
};

}  // namespace

Result<void> seed_demo_funds(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms) {
  const std::int64_t org = orgs.demo_org_id;
  // The foreign-currency collection accounts belong on the payment-platform page; the journal
  // keeps yuan, so they are archived here rather than added into yuan balances.
  auto archived = sql.execute(
      "UPDATE fund_accounts SET status = 0, archived_at = ? WHERE org_id = ? AND currency_code <> 'CNY'", now_ms, org);
  if (!archived) return archived.error();
  struct NewAccount {
    const char *name, *number, *bank, *currency;
    std::int64_t balance_cents;
  };
  // The dollar account is the bank's own, which the chart keeps as 中国银行美元户; the dollars the
  // stores earn stay on the payment-platform page until they are withdrawn in yuan.
  const NewAccount added[] = {{"支付宝企业账户", "", "", "CNY", 38'652'10},
                              {"微信商户号", "", "", "CNY", 12'480'55},
                              {kDollarAccount, "4420 0071 8855 0203", "中国银行深圳分行", "USD", 8'600'00}};
  for (const auto& a : added) {
    auto made = sql.execute(
        "INSERT INTO fund_accounts (org_id, account_name, account_no, bank_name, currency_code, balance_cents, created_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (org_id, account_name) DO NOTHING",
        org, a.name, a.number, a.bank, a.currency, a.balance_cents, now_ms);
    if (!made) return made.error();
  }
  const Target targets[] = {{"招商银行基本户", "银行卡", true, 0},
                            {"工商银行一般户", "银行卡", false, 0},
                            {kDollarAccount, "银行卡", false, 0},
                            {"支付宝企业账户", "支付宝", true, 0},
                            {"微信商户号", "微信", true, 0},
                            {"备用金", "现金", true, 0}};

  // The year's balances end where the accounts stand: their figures are set aside and rebuilt as
  // an opening posting a year ago plus the year's postings.
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> accounts;  // name → id, closing balance
  for (const auto& t : targets) {
    auto row = sql.query_one("SELECT id, balance_cents FROM fund_accounts WHERE org_id = ? AND account_name = ? AND status = 1",
                             org, t.account);
    if (!row) return row.error();
    if (!*row) continue;
    accounts[t.account] = {(*row)->integer(0), (*row)->integer(1)};
    auto zero = sql.execute("UPDATE fund_accounts SET balance_cents = 0 WHERE org_id = ? AND id = ?", org, (*row)->integer(0));
    if (!zero) return zero.error();
  }
  if (auto ready = ensure_fund_setup(sql, org, now_ms); !ready) return ready.error();
  for (const auto& t : targets) {
    auto placed = sql.execute(
        "UPDATE fund_accounts SET is_default = ?, payment_method_id = (SELECT id FROM fund_payment_methods WHERE org_id = ?"
        " AND method_name = ?) WHERE org_id = ? AND account_name = ?",
        t.is_default ? 1 : 0, org, t.method, org, t.account);
    if (!placed) return placed.error();
  }
  if (auto transfer = ensure_system_item(sql, org, kTransferItem, FeeItemKind::transfer, now_ms); !transfer)
    return transfer.error();
  std::map<std::string, std::int64_t> items;
  auto item_rows = sql.query("SELECT id, item_name FROM fund_fee_items WHERE org_id = ?", org);
  if (!item_rows) return item_rows.error();
  for (const auto& r : *item_rows) items[r.text(1)] = r.integer(0);

  // The year, oldest first, in memory: its net decides each opening balance.
  const std::int64_t day_ms = 86'400'000;
  std::vector<PostingInput> year;
  std::uint64_t seed = 20260101;
  auto between = [&seed](std::int64_t low, std::int64_t high) {
    return Money{low + static_cast<std::int64_t>(lcg(seed) % static_cast<std::uint64_t>(high - low))};
  };
  // Today's postings stay in the past, so the demo never shows a time still to come.
  auto at_on = [&](const Date& day) {
    const std::int64_t at = local_ms(day, 9 + static_cast<int>(lcg(seed) % 9), static_cast<int>(lcg(seed) % 60));
    return at > now_ms ? now_ms - static_cast<std::int64_t>(lcg(seed) % 3'600'000) : at;
  };
  for (int back = 364; back >= 0; --back) {
    const Date day = local_date_of(now_ms - back * day_ms);
    const int ordinal = 365 - back;
    for (const auto& f : kFlows) {
      if (!accounts.contains(f.account)) continue;
      const bool due = f.every_days ? ordinal % f.every_days == 0 : day.day == f.day_of_month;
      if (!due) continue;
      PostingInput p;
      p.account_id = accounts[f.account].first;
      p.fee_item_id = items[f.item];
      p.direction = f.direction;
      p.amount = between(f.low_cents, f.high_cents);
      p.posted_at_ms = at_on(day);
      if (f.item == std::string_view("办公费用")) {
        const char* const remarks[] = {"打印纸和墨盒", "快递费", "团队午餐", "办公用品", "样品寄送"};
        p.remark = remarks[lcg(seed) % std::size(remarks)];
      }
      year.push_back(std::move(p));
    }
    for (const auto& t : kTransfers) {
      if (day.day != t.day_of_month || !accounts.contains(t.from) || !accounts.contains(t.to)) continue;
      PostingInput out{.account_id = accounts[t.from].first, .fee_item_id = items[kTransferItem], .direction = Direction::out,
                       .amount = between(t.low_cents, t.high_cents), .posted_at_ms = at_on(day)};
      out.remark = std::string("转入") + t.to;
      PostingInput in = out;
      in.account_id = accounts[t.to].first;
      in.direction = Direction::in;
      in.remark = std::string("自") + t.from + "转入";
      year.push_back(std::move(out));
      year.push_back(std::move(in));
    }
  }
  std::map<std::int64_t, std::int64_t> net;
  for (const auto& p : year) net[p.account_id] += signed_amount(p.direction, p.amount).cents;

  JournalRepository journal(sql);
  const Date opening_day = local_date_of(now_ms - 365 * day_ms);
  for (const auto& [name, account] : accounts) {
    std::int64_t opening = account.second - net[account.first];
    if (opening < 0) opening = 100'000'00 - opening % 100'000'00;  // a year that spent more than the account holds
    PostingInput p{.account_id = account.first, .fee_item_id = items[kOpeningItem], .direction = Direction::in,
                   .amount = Money{opening}, .posted_at_ms = local_ms(opening_day, 9, 0), .source_kind = "opening"};
    if (auto made = journal.add(org, p, orgs.demo_admin_id, now_ms); !made) return made.error();
  }
  for (const auto& p : year)
    if (auto made = journal.add(org, p, orgs.demo_admin_id, now_ms); !made) return made.error();
  return {};
}

Result<void> seed_demo_payment_platforms(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms) {
  struct Payout {
    int days_ago;
    std::int64_t cents;
    bool reconciled;  // checked by hand against the settlement; the newest are still open
  };
  struct Spec {
    PlatformAccount account;
    const char* prefix;
    std::vector<Payout> payouts;
  };
  // Marketplace payouts arrive about every two weeks per store; the balance is what the platform
  // showed after the last withdrawal to the bank, so it is not the sum of the payouts.
  // The Amazon payouts into WorldFirst follow the settlements themselves (seed_demo_settlement_payouts).
  const Spec specs[] = {
      {{.platform = "worldfirst", .account_name = "WorldFirst 美元账户", .account_no = "WF-8830-1192", .currency = "USD",
        .balance = Money{86'420'35}, .remark = "美国站回款"},
       "WF",
       {}},
      {{.platform = "pingpong", .account_name = "PingPong 美元账户", .account_no = "PP-US-20931", .currency = "USD",
        .balance = Money{52'310'80}, .remark = "Walmart 美国站回款"},
       "PP",
       {{49, 8'412'75, true}, {35, 9'960'18, true}, {21, 7'305'40, false}, {7, 10'118'92, false}}},
  };
  PlatformRepository repo(sql);
  const std::int64_t day_ms = 86'400'000;
  for (const auto& spec : specs) {
    auto account = repo.add_account(orgs.demo_org_id, spec.account, orgs.demo_admin_id, now_ms);
    if (!account) return account.error();
    for (const auto& p : spec.payouts) {
      const Date day = local_date_of(now_ms - p.days_ago * day_ms);
      char number[32];
      std::snprintf(number, sizeof number, "%s%04d%02d%02d%04d", spec.prefix, day.year, day.month, day.day,
                    static_cast<int>(p.cents % 10'000));
      PlatformRecord r;
      r.account_id = *account;
      r.record_no = number;
      r.amount = Money{p.cents};
      r.currency = spec.account.currency;
      r.posted_at_ms = local_ms(day, 10, 15);
      r.reconcile_status = p.reconciled ? "matched" : "unmatched";
      r.remark = "Amazon 结算回款";
      if (auto made = repo.add_record(orgs.demo_org_id, r, orgs.demo_admin_id, now_ms); !made) return made.error();
    }
  }
  return {};
}

Result<void> seed_demo_settlement_payouts(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms) {
  const std::int64_t org = orgs.demo_org_id;
  struct Wallet {
    const char *currency, *name, *number, *remark;
  };
  // One WorldFirst wallet per payout currency of the demo stores, as a seller keeps them.
  const Wallet wallets[] = {{"USD", "WorldFirst 美元账户", "WF-8830-1192", "美国站回款"},
                            {"CAD", "WorldFirst 加元账户", "WF-8830-1193", "加拿大站回款"},
                            {"GBP", "WorldFirst 英镑账户", "WF-8830-1194", "英国站回款"},
                            {"EUR", "WorldFirst 欧元账户", "WF-8830-1195", "德国站、法国站回款"}};
  PlatformRepository repo(sql);
  std::map<std::string, std::int64_t> wallet_of;
  for (const auto& w : wallets) {
    auto found = sql.query_one("SELECT id FROM payment_platform_accounts WHERE org_id = ? AND account_name = ? ORDER BY id", org,
                               w.name);
    if (!found) return found.error();
    if (*found) {
      wallet_of[w.currency] = (*found)->integer(0);
      continue;
    }
    auto made = repo.add_account(org,
                                 {.platform = "worldfirst", .account_name = w.name, .account_no = w.number, .currency = w.currency,
                                  .balance = Money{0}, .remark = w.remark},
                                 orgs.demo_admin_id, now_ms);
    if (!made) return made.error();
    wallet_of[w.currency] = *made;
  }

  // Every settlement but the latest of each store and marketplace has been paid out into its
  // wallet, in full on its deposit day, and matched to it; the latest are still on their way, as a
  // seller's newest settlements are.
  auto all = sql.query(
      "SELECT s.settlement_id, s.currency_code, s.total_cents, s.deposit_at, s.seller_account,"
      " COALESCE((SELECT MIN(l.marketplace_name) FROM amazon_settlement_lines l WHERE l.org_id = s.org_id"
      " AND l.settlement_ref = s.id AND l.marketplace_name <> ''), '') FROM amazon_settlements s WHERE s.org_id = ?"
      " AND s.deposit_at IS NOT NULL"
      " AND NOT EXISTS (SELECT 1 FROM payment_platform_records r WHERE r.org_id = s.org_id AND r.settlement_id = s.settlement_id)"
      " ORDER BY s.deposit_at, s.settlement_id",
      org);
  if (!all) return all.error();
  std::map<std::string, std::int64_t> latest;  // store and marketplace → its last deposit
  const auto key = [](const db::Row& row) { return row.text(4) + "\n" + row.text(5); };
  for (const auto& row : *all) latest[key(row)] = std::max(latest[key(row)], row.integer(3));
  std::vector<const db::Row*> due;
  for (const auto& row : *all)
    if (row.integer(3) < latest[key(row)] && row.integer(2) > 0) due.push_back(&row);
  std::map<std::int64_t, std::pair<std::int64_t, Money>> last_in;  // wallet → its newest payout day and that day's sum
  for (const auto* paid : due) {
    const db::Row& row = *paid;
    const auto wallet = wallet_of.find(row.text(1));
    if (wallet == wallet_of.end()) continue;
    const std::string settlement = row.text(0);
    const std::int64_t at = row.integer(3) + 2 * 3'600'000;  // the wallet credits it a couple of hours after Amazon sends it
    const Date day = local_date_of(at);
    char number[40];
    std::snprintf(number, sizeof number, "WF%04d%02d%02d%s", day.year, day.month, day.day,
                  settlement.substr(settlement.size() > 5 ? settlement.size() - 5 : 0).c_str());
    PlatformRecord r;
    r.account_id = wallet->second;
    r.record_no = number;
    r.amount = Money{row.integer(2)};
    r.currency = row.text(1);
    r.posted_at_ms = at;
    r.settlement_id = settlement;
    r.reconcile_status = "matched";
    r.remark = "Amazon 结算回款 " + settlement;
    if (auto made = repo.add_record(org, r, orgs.demo_admin_id, now_ms); !made) return made.error();
    auto& last = last_in[wallet->second];
    if (days_since_epoch(day) > last.first) last = {days_since_epoch(day), Money{}};
    last.second = last.second + r.amount;
  }
  // What a new wallet holds is its last deposit day's payouts, not yet withdrawn to the bank.
  for (const auto& w : wallets) {
    const std::int64_t id = wallet_of[w.currency];
    if (std::string_view(w.currency) == "USD" || !last_in.contains(id)) continue;
    auto set = sql.execute("UPDATE payment_platform_accounts SET balance_cents = ? WHERE org_id = ? AND id = ? AND balance_cents = 0",
                           last_in[id].second.cents, org, id);
    if (!set) return set.error();
  }
  return {};
}

}  // namespace tovrel::funds
