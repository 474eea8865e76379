#pragma once
// The entries export as a real .xlsx workbook.
#include <string>
#include <string_view>
#include <vector>

#include "accounting/vouchers/voucher_repository.h"
#include "common/result.h"

namespace tovrel::accounting {

inline constexpr std::string_view kXlsxContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// One sheet "凭证分录": a header row, then one row per entry; amounts are numbers with two
// decimals, so the sheet can add them up.
Result<std::string> entries_workbook(const std::vector<EntryExportRow>& rows) noexcept;

}  // namespace tovrel::accounting
