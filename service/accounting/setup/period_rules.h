#pragma once
// What may happen to accounting periods, as plain functions over plain records.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "date.h"
#include "common/result.h"

namespace tovrel::accounting {

enum class PeriodStatus : int { open = 1, closing = 2, closed = 3 };

struct Period {
  std::int64_t id = 0;
  std::string code;  // "YYYYMM"
  std::string name;
  Date start, end;   // both inclusive
  int status = static_cast<int>(PeriodStatus::open);
  bool is_current = false;
  std::string reopen_reason;  // the reason given when it was last reopened, empty when never


  bool contains(Date d) const { return start <= d && d <= end; }
};

struct PeriodMonth {
  int year = 0, month = 0;
};

// "202401" → 2024-01; anything else (202413, 24-01, 2024011) → nullopt.
std::optional<PeriodMonth> parse_period_code(std::string_view code);
std::string period_code(int year, int month);  // "202401"
// "2024年1月", in Chinese whatever the caller's language: the name is stored with the period when it
// is made and is the organisation's data from then on, like a name typed in by hand, so it must not
// depend on who happened to make the period.
std::string period_name(int year, int month);
// The calendar-month period, unsaved (id 0, open, not current).
Period month_period(int year, int month);

// The fields a period is saved with: code YYYYMM, a name, and a start not after the end.
Result<void> check_period_fields(std::string_view code, std::string_view name, std::optional<Date> start,
                                 std::optional<Date> end);
bool overlaps(const Period& a, const Period& b);

// The period a date belongs to; periods never overlap, so there is at most one.
const Period* period_for(std::span<const Period> periods, Date date);

// Vouchers and entries change only in an open period: a period being closed or closed keeps
// what its reports were made from.
bool accepts_changes(const Period& period);
Result<void> check_accepts_changes(const Period& period);

// A period closes from open, and only once every voucher in it is posted (or voided): a draft
// left in a closed period could never be finished, and the period's figures would not be final.
Result<void> check_can_close(const Period& period, std::int64_t unposted_vouchers);
Result<void> check_can_reopen(const Period& period);
// Periods close in date order: a later period closed over an open earlier one would report
// figures the earlier one can still change. The first earlier period not yet closed is named.
Result<void> check_close_order(const Period& period, std::span<const Period> all);
// And reopen in reverse: only the latest closed period, so closed periods stay one unbroken run.
Result<void> check_reopen_order(const Period& period, std::span<const Period> all);
// A reopening says why (kept with the period): the trimmed reason, at most 200 characters.
Result<std::string> reopen_reason(std::string_view text);
// New dates or names only while open, and never so that a voucher of it would fall outside its dates.
Result<void> check_can_edit(const Period& period, std::int64_t vouchers_outside_new_dates);
// Only an open period that is not the current one and holds no voucher.
Result<void> check_can_delete(const Period& period, std::int64_t vouchers_in_it);

}  // namespace tovrel::accounting
