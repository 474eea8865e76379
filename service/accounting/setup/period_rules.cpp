/*
 * Holds the rules for accounting periods as pure functions over Period values, with no database
 * access. Codes are parsed and formatted as YYYYMM, and month_period builds an unsaved
 * calendar-month period from them. The check_ functions return an error Result whose message is
 * built through tr, naming the period by its stored name or, in English, its code. Callers pass in
 * the counts and the full list of periods that they read themselves. Closing requires open and
 * reopening requires closed, and across periods closing goes in date order and reopening in
 * reverse.
 */
#include "accounting/setup/period_rules.h"

#include <charconv>
#include <cstdio>

#include "common/text.h"
#include "i18n.h"

namespace tovrel::accounting {

namespace {
// The period as refusals name it; its name is stored data and is shown as stored.
// The stored name is Chinese ("2026年12月"); an English message names the period by its code.
std::string shown_name(const Period& period) { return tr(period.name, period.code); }
std::string named(const Period& period) { return tr("会计期间 ", "Accounting period ") + shown_name(period); }

std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  // Counts UTF-8 code points by skipping continuation bytes, those whose top two bits are 10. A
  // three-byte Chinese character therefore counts once.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}
}  // namespace

std::optional<PeriodMonth> parse_period_code(std::string_view code) {
  // Only exactly six ASCII digits pass, so a sign, space or separator fails here before any number
  // is read.
  if (code.size() != 6 || code.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  int year = 0, month = 0;
  // With six digits already checked, both conversions succeed. "202401" gives year 2024 from the
  // first four digits and month 1 from the last two.
  std::from_chars(code.data(), code.data() + 4, year);
  std::from_chars(code.data() + 4, code.data() + 6, month);
  // Years before 1900 and months outside 1..12 are refused, so "202413" and "190000" both give
  // nullopt.
  if (year < 1900 || month < 1 || month > 12) return std::nullopt;
  return PeriodMonth{year, month};
}

std::string period_code(int year, int month) {
  char text[16];
  // Year and month are zero-padded to four and two digits, so year 2024, month 3 gives "202403".
  // That is the form parse_period_code accepts back.
  std::snprintf(text, sizeof text, "%04d%02d", year, month);
  return text;
}

std::string period_name(int year, int month) {
  // Unlike the code, the month here is not zero-padded: month 3 is written as "3", not "03".
  return std::to_string(year) + "年" + std::to_string(month) + "月";
}

Period month_period(int year, int month) {
  Period p;
  p.code = period_code(year, month);
  p.name = period_name(year, month);
  p.start = first_day_of_month(year, month);
  p.end = last_day_of_month(year, month);
  return p;
}

Result<void> check_period_fields(std::string_view code, std::string_view name, std::optional<Date> start,
                                 std::optional<Date> end) {
  // The checks run in this order and the first failure is returned, so a bad code is reported even
  // when the dates are also bad.
  if (!parse_period_code(code))
    return make_error("invalid", tr("期间编码格式应为 YYYYMM，如 202401", "The period code must be YYYYMM, e.g. 202401"));
  if (trim(name).empty()) return make_error("invalid", tr("期间名称不能为空", "The period name is required"));
  if (!start)
    return make_error("invalid", tr("期间开始日期无效，格式应为 YYYY-MM-DD", "The period start date is not valid; use YYYY-MM-DD"));
  if (!end)
    return make_error("invalid", tr("期间结束日期无效，格式应为 YYYY-MM-DD", "The period end date is not valid; use YYYY-MM-DD"));
  if (*end < *start)
    return make_error("invalid", tr("期间结束日期不能早于开始日期", "The period end date cannot be before its start date"));
  // Vouchers, reports and closing find a month's period by its code, so the code must name the
  // month its dates lie in.
  if (end->year != start->year || end->month != start->month)
    return make_error("invalid", tr("会计期间须在同一个月内", "A period must lie within one month"));
  // Example: dates 2024-03-01..2024-03-31 with code "202402" fail here, and the message offers
  // "202403".
  if (period_code(start->year, start->month) != code)
    return make_error("invalid", tr("期间编码应为开始日期的年月 ", "The period code must be its start date's year and month, ") +
                                     period_code(start->year, start->month));
  return {};
}

// Both ends are inclusive, so two periods that share a single day overlap.
bool overlaps(const Period& a, const Period& b) { return a.start <= b.end && b.start <= a.end; }

const Period* period_for(std::span<const Period> periods, Date date) {
  // The first match in span order is returned. The pointer points into the caller's storage and
  // stays valid only as long as that storage does.
  for (const auto& p : periods)
    if (p.contains(date)) return &p;
  return nullptr;
}

// Only the open status passes; closing, closed and any other stored number refuse.
bool accepts_changes(const Period& period) { return period.status == static_cast<int>(PeriodStatus::open); }

Result<void> check_accepts_changes(const Period& period) {
  // Closed gets its own message. Any other status that is not open, including closing, falls to
  // the second check and is reported as being closed.
  if (period.status == static_cast<int>(PeriodStatus::closed))
    return make_error("conflict", named(period) + tr(" 已结账，不能修改其中的凭证", " is closed; its vouchers cannot be changed"));
  if (!accepts_changes(period))
    return make_error("conflict", named(period) + tr(" 正在结账，暂不能修改其中的凭证",
                                                     " is being closed; its vouchers cannot be changed for now"));
  return {};
}

Result<void> check_can_close(const Period& period, std::int64_t unposted_vouchers) {
  if (period.status != static_cast<int>(PeriodStatus::open))
    return make_error("conflict", named(period) + tr(" 不是开启状态，不能结账", " is not open and cannot be closed"));
  // The English text picks singular or plural from the count; the Chinese text has one form.
  if (unposted_vouchers > 0)
    return make_error("conflict", named(period) + tr(" 还有 ", " still has ") + std::to_string(unposted_vouchers) +
                                      tr(" 张凭证未过账，请先审核过账或删除后再结账",
                                         unposted_vouchers == 1
                                             ? " unposted voucher; review and post it, or delete it, before closing"
                                             : " unposted vouchers; review and post them, or delete them, before closing"));
  return {};
}

Result<void> check_can_reopen(const Period& period) {
  if (period.status != static_cast<int>(PeriodStatus::closed))
    return make_error("conflict", named(period) + tr(" 未结账，不能反结账", " is not closed and cannot be reopened"));
  return {};
}

Result<void> check_close_order(const Period& period, std::span<const Period> all) {
  const Period* first_open = nullptr;
  for (const auto& p : all)
    if (p.id != period.id && p.start < period.start && p.status != static_cast<int>(PeriodStatus::closed) &&
        (!first_open || p.start < first_open->start))
      first_open = &p;
  if (first_open)
    return make_error("conflict", named(period) + tr(" 之前的期间 ", ": the earlier period ") + shown_name(*first_open) +
                                      tr(" 尚未结账，请按顺序结账", " is not closed yet; periods close in order"));
  return {};
}

Result<void> check_reopen_order(const Period& period, std::span<const Period> all) {
  const Period* last_closed = nullptr;
  for (const auto& p : all)
    if (p.id != period.id && period.start < p.start && p.status == static_cast<int>(PeriodStatus::closed) &&
        (!last_closed || last_closed->start < p.start))
      last_closed = &p;
  if (last_closed)
    return make_error("conflict", named(period) + tr(" 之后的期间 ", ": the later period ") + shown_name(*last_closed) +
                                      tr(" 已结账，只能反结账最近一个已结账期间",
                                         " is closed; only the latest closed period can be reopened"));
  return {};
}

Result<std::string> reopen_reason(std::string_view text) {
  std::string reason = trim(text);
  if (reason.empty()) return make_error("invalid", tr("请填写反结账原因 reason", "Give the reason for reopening (reason)"));
  // Length is counted in characters after trimming, not in bytes, so 200 Chinese characters of 600
  // bytes still pass.
  if (characters(reason) > 200)
    return make_error("invalid", tr("反结账原因最多 200 个字", "The reason for reopening is at most 200 characters"));
  return reason;
}

Result<void> check_can_edit(const Period& period, std::int64_t vouchers_outside_new_dates) {
  if (!accepts_changes(period))
    return make_error("conflict", named(period) + tr(" 不是开启状态，不能修改", " is not open and cannot be changed"));
  if (vouchers_outside_new_dates > 0)
    return make_error("conflict", tr("有 ", "") + std::to_string(vouchers_outside_new_dates) +
                                      tr(" 张凭证的日期不在新的期间日期内，不能修改期间日期",
                                         vouchers_outside_new_dates == 1
                                             ? " voucher is dated outside the new period dates; the dates cannot be changed"
                                             : " vouchers are dated outside the new period dates; the dates cannot be changed"));
  return {};
}

Result<void> check_can_delete(const Period& period, std::int64_t vouchers_in_it) {
  // The checks run current first, then status, then vouchers. A current period is refused for
  // being current even when it is also closed or holds vouchers.
  if (period.is_current)
    return make_error("conflict", tr("当前会计期间不能删除", "The current accounting period cannot be deleted"));
  if (period.status != static_cast<int>(PeriodStatus::open))
    return make_error("conflict", named(period) + tr(" 不是开启状态，不能删除", " is not open and cannot be deleted"));
  if (vouchers_in_it > 0)
    return make_error("conflict", named(period) + tr(" 中有 ", " has ") + std::to_string(vouchers_in_it) +
                                      tr(" 张凭证，不能删除", vouchers_in_it == 1 ? " voucher and cannot be deleted"
                                                                       : " vouchers and cannot be deleted"));
  return {};
}

}  // namespace tovrel::accounting
