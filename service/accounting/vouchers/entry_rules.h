#pragma once
// Changing one entry line of a voucher directly (the entries page), as a plain check over the
// voucher's lines as they would be afterwards: no database, no HTTP.
#include <map>
#include <optional>
#include <span>
#include <string_view>

#include "accounting/setup/period_rules.h"
#include "accounting/vouchers/voucher_rules.h"

namespace tovrel::accounting {

// A single line may be added, changed or removed only on a draft or a voucher pending review, in a
// period that still takes changes (period is nullopt when the voucher names none). A draft's lines
// need only be well formed and name the organisation's subjects; a voucher pending review must stay
// complete and balanced, as it was handed in. subjects holds the organisation's subjects the lines
// name.
Result<void> check_entry_change(std::string_view word, int number, VoucherStatus status,
                                const std::optional<Period>& period, std::span<const EntryLine> lines_after,
                                const std::map<std::int64_t, Subject>& subjects);

}  // namespace tovrel::accounting
