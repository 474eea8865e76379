#pragma once
// The entries export: one sheet, a header row in the caller's language, then one row per entry in
// voucher date and number order. Amounts are numbers with two decimals, so the sheet can add them up.
#include <cstdint>
#include <filesystem>

#include "accounting/vouchers/voucher_repository.h"
#include "common/result.h"

namespace tovrel::accounting {

// The finished .xlsx file, written row by row as the entries are read; the caller sends and
// removes it. Refused (code too_large) when the entries would not fit in one sheet.
Result<std::filesystem::path> write_entries_sheet(VoucherRepository& vouchers, std::int64_t org_id,
                                                  const EntryFilter& filter);

}  // namespace tovrel::accounting
