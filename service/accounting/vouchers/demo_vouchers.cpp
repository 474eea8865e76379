#include "accounting/vouchers/demo_vouchers.h"

#include <algorithm>
#include <map>

#include "accounting/setup/books.h"
#include "accounting/setup/period_repository.h"
#include "accounting/setup/subject_repository.h"
#include "accounting/vouchers/voucher_repository.h"

namespace tovrel::accounting {

namespace {

struct DemoLine {
  std::string_view summary, code;
  int debit_share, credit_share;  // parts of the voucher's amount, in percent
};

// A month's vouchers of a seller on Amazon: sales and platform fees, collections through the
// payment platforms, payments to suppliers and staff, purchases and month-end transfers.
struct DemoVoucher {
  std::string_view word;
  int day;
  std::int64_t base_cents;
  std::vector<DemoLine> lines;
};

const std::vector<DemoVoucher>& month_template() {
  static const std::vector<DemoVoucher> vouchers = {
      {"转", 2, 18'600'000, {{"采购商品入库", "1405", 100, 0}, {"采购进项税额", "22210101", 13, 0},
                             {"应付供应商货款", "2202", 0, 113}}},
      {"付", 3, 4'200'000, {{"支付头程物流费", "660102", 100, 0}, {"支付头程物流费", "100202", 0, 100}}},
      {"付", 5, 1'500'000, {{"支付办公室租金", "660203", 100, 0}, {"支付办公室租金", "100201", 0, 100}}},
      {"收", 6, 21'350'000, {{"亚马逊北美站结算回款", "101201", 100, 0}, {"亚马逊北美站结算回款", "112201", 0, 100}}},
      {"收", 8, 9'870'000, {{"亚马逊欧洲站结算回款", "101202", 100, 0}, {"亚马逊欧洲站结算回款", "112201", 0, 100}}},
      {"付", 10, 12'000'000, {{"支付供应商货款", "2202", 100, 0}, {"支付供应商货款", "100201", 0, 100}}},
      {"付", 12, 6'800'000, {{"发放上月工资", "221101", 100, 0}, {"代扣个人所得税", "222104", 0, 4},
                              {"发放上月工资", "100201", 0, 96}}},
      {"收", 15, 20'000'000, {{"PingPong 提现结汇", "100201", 99, 0}, {"提现手续费", "660303", 1, 0},
                               {"PingPong 提现结汇", "101201", 0, 100}}},
      {"付", 18, 420'000, {{"支付水电费", "660205", 100, 0}, {"支付水电费", "100201", 0, 100}}},
      {"记", 25, 31'500'000, {{"确认亚马逊销售收入", "112201", 100, 0}, {"确认亚马逊销售收入", "6001", 0, 100}}},
      {"记", 25, 7'350'000, {{"亚马逊平台佣金", "660101", 50, 0}, {"FBA 仓储费", "660104", 15, 0},
                              {"站内广告费", "660103", 35, 0}, {"平台费用抵扣应收", "112201", 0, 100}}},
      {"记", 28, 6'800'000, {{"计提本月工资", "660105", 60, 0}, {"计提本月工资", "660201", 40, 0},
                              {"计提本月工资", "221101", 0, 100}}},
      {"记", 28, 350'000, {{"计提固定资产折旧", "660206", 100, 0}, {"计提固定资产折旧", "1602", 0, 100}}},
      {"记", 28, 17'900'000, {{"结转本月销售成本", "6401", 100, 0}, {"结转本月销售成本", "1405", 0, 100}}},
      {"转", 28, 186'000, {{"美元户汇兑收益", "100203", 100, 0}, {"美元户汇兑收益", "660302", 0, 100}}},
  };
  return vouchers;
}

// The books start with the capital the owners put in, so the banks, receivables and stock of the
// months that follow read as a going company's (positive) balances rather than from zero.
const DemoVoucher& opening_voucher() {
  static const DemoVoucher opening = {
      "记", 1, 240'000'000,
      {{"期初建账：工商银行基本户", "100201", 33, 0}, {"期初建账：招商银行一般户", "100202", 12, 0},
       {"期初建账：中国银行美元户", "100203", 7, 0}, {"期初建账：亚马逊平台应收", "112201", 21, 0},
       {"期初建账：库存商品", "1405", 17, 0}, {"期初建账：固定资产", "1601", 10, 0},
       {"期初建账：实收资本", "4001", 0, 100}}};
  return opening;
}

// Amounts differ a little from month to month, the same way on every installation.
std::int64_t varied(std::int64_t base, int month_index, int voucher_index) {
  const int percent = 88 + (month_index * 7 + voucher_index * 13) % 25;
  return base * percent / 100;
}

struct Month {
  int year, month;
};

Month months_before(Date today, int back) {
  int y = today.year, m = today.month - back;
  while (m < 1) m += 12, --y;
  return {y, m};
}

// Which status the i-th voucher of a month has: older months are fully posted; last month keeps
// a few vouchers reviewed and one voided; this month has every stage of the work in hand.
VoucherStatus status_for(int months_back, std::size_t i, std::size_t count) {
  using enum VoucherStatus;
  if (months_back >= 2) return posted;
  if (months_back == 1) return i == 4 ? voided : (i + 3 >= count ? reviewed : posted);
  if (i < 5) return posted;
  if (i < 8) return reviewed;
  if (i + 2 >= count) return draft;
  return pending;
}

}  // namespace

Result<void> seed_demo_accounting_on(db::Sql& tx, const demo::DemoOrgs& orgs, std::int64_t now_ms, Date today) {
  for (auto org : {orgs.demo_org_id, orgs.second_org_id})
    if (auto open = ensure_books_in(tx, org, now_ms, today); !open) return open;
  const std::int64_t org = orgs.demo_org_id;

  auto chart = SubjectRepository(tx).list(org);
  if (!chart) return chart.error();
  std::map<std::string, Subject, std::less<>> by_code;
  for (const auto& s : *chart) by_code.emplace(s.code, s);
  std::map<std::int64_t, Subject> by_id;
  for (const auto& s : *chart) by_id.emplace(s.id, s);

  PeriodRepository periods(tx);
  VoucherRepository vouchers(tx);
  auto user = vouchers.user_name(org, orgs.demo_admin_id);
  if (!user) return user.error();

  constexpr int kMonths = 4;
  const Month first = months_before(today, kMonths - 1);
  for (int year = first.year; year <= today.year; ++year)
    if (auto made = init_year_periods(tx, org, year, now_ms, today); !made) return made.error();

  for (int back = kMonths - 1; back >= 0; --back) {
    const Month m = months_before(today, back);
    auto period = periods.find_by_code(org, period_code(m.year, m.month));
    if (!period) return period.error();
    if (!*period) return make_error("internal", "demo period " + period_code(m.year, m.month) + " is missing");
    std::map<std::string_view, int> numbers;
    std::vector<const DemoVoucher*> plan;
    if (back == kMonths - 1) plan.push_back(&opening_voucher());
    for (const auto& t : month_template()) plan.push_back(&t);
    const std::size_t opening = plan.size() - month_template().size();
    for (std::size_t i = 0; i < plan.size(); ++i) {
      const auto& t = *plan[i];
      const std::int64_t amount =
          i < opening ? t.base_cents : varied(t.base_cents, m.month, static_cast<int>(i - opening));
      std::vector<EntryLine> lines;
      std::size_t last_credit = 0;
      for (const auto& l : t.lines) {
        auto it = by_code.find(l.code);
        if (it == by_code.end()) return make_error("internal", "demo subject " + std::string(l.code) + " is missing");
        if (l.credit_share > 0) last_credit = lines.size();
        lines.push_back({std::nullopt, std::string(l.summary), it->second.id, Money{amount * l.debit_share / 100},
                         Money{amount * l.credit_share / 100}});
      }
      // The last credit line takes what rounding the shares left, so every demo voucher balances.
      auto sums = totals(lines);
      if (!sums) return sums.error();
      lines[last_credit].credit += sums->debit - sums->credit;
      if (auto ok = check_complete(lines, by_id); !ok)
        return make_error("internal", "demo voucher does not balance: " + ok.error().message);

      const VoucherStatus status = i < opening ? VoucherStatus::posted : status_for(back, i - opening, plan.size() - opening);
      VoucherHeader h;
      h.period_id = (*period)->id;
      h.word = t.word;
      h.number = ++numbers[t.word];
      const int last_day = back == 0 ? today.day : days_in_month(m.year, m.month);
      h.date = {m.year, m.month, std::min(t.day, last_day)};
      h.status = status == VoucherStatus::draft || status == VoucherStatus::voided ? status : VoucherStatus::pending;
      h.preparer_name = *user;
      h.attachment_count = static_cast<std::int64_t>(i % 3);
      if (t.word == "付") h.original_doc_no = "FK" + period_code(m.year, m.month) + "-" + std::to_string(100 + i - opening);
      if (status == VoucherStatus::voided) h.remark = "重复录入，已作废";
      auto id = vouchers.insert(org, h, orgs.demo_admin_id, lines, now_ms);
      if (!id) return id.error();
      if (status == VoucherStatus::reviewed || status == VoucherStatus::posted)
        if (auto ok = vouchers.mark_reviewed(org, {*id}, orgs.demo_admin_id, *user, now_ms); !ok) return ok;
      if (status == VoucherStatus::posted)
        if (auto ok = vouchers.mark_posted(org, {*id}, orgs.demo_admin_id, *user, now_ms); !ok) return ok;
    }
  }

  // Months before last month are closed, as the books of a company that closes every month are.
  const Month last = months_before(today, 1);
  auto all = periods.list(org);
  if (!all) return all.error();
  for (const auto& p : *all)
    if (p.end < first_day_of_month(last.year, last.month))
      if (auto ok = periods.set_status(org, p.id, PeriodStatus::closed, now_ms); !ok) return ok;
  return {};
}

Result<void> seed_demo_accounting(db::Sql& tx, const demo::DemoOrgs& orgs, std::int64_t now_ms) {
  return seed_demo_accounting_on(tx, orgs, now_ms, today_local());
}

}  // namespace tovrel::accounting
