#pragma once
// What an organisation's funds start with: the payment methods, the built-in income and expense
// items, and an opening posting for any balance its accounts carried before the journal existed,
// so that every balance is Σ in − Σ out of postings from the first call on.
#include <cstdint>
#include <string_view>

#include "db/db.h"
#include "funds/journal/journal_rules.h"

namespace tovrel::funds {

inline constexpr const char* kOpeningItem = "期初余额";
inline constexpr const char* kTransferItem = "账户互转";  // between the company's own accounts

// A built-in fee item of the organisation, made (or a same-named one of its own taken over) when
// missing; its id.
Result<std::int64_t> ensure_system_item(db::Sql& sql, std::int64_t org_id, std::string_view name, FeeItemKind kind,
                                        std::int64_t now_ms);

// Idempotent; run inside a transaction (with_funds does, before an organisation's first funds call).
Result<void> ensure_fund_setup(db::Sql& sql, std::int64_t org_id, std::int64_t now_ms);

// Makes sure the organisation's funds are set up, then runs nothing else: the caller's handler follows.
Result<void> ensure_fund_setup_once(db::Db& db, std::int64_t org_id, std::int64_t now_ms);

}  // namespace tovrel::funds
