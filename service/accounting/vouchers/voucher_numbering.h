#pragma once
// How a voucher gets its number: from the code rule VOUCHER while the books' setting says so, else the
// next free number of its word in its period. Every path that makes a voucher (the editor, a
// reversal, a posted settlement) numbers through here, so the setting holds for all of them.
#include <cstdint>
#include <optional>
#include <string>

#include "accounting/setup/period_rules.h"
#include "accounting/vouchers/voucher_repository.h"
#include "code/code_engine.h"
#include "common/result.h"
#include "date.h"
#include "db/db.h"

namespace tovrel::accounting {

// Whether the books number new vouchers from the code rule.
Result<bool> numbers_from_rule(VoucherRepository& vouchers, std::int64_t org_id);
code::CodeFor voucher_code_for(std::int64_t org_id, const Period& period, const std::string& word, Date date);
// A code the rule issued (or nothing, when no such rule is enabled) as a voucher number.
Result<int> as_voucher_number(const std::optional<std::string>& code);
Result<int> issue_voucher_number(db::Sql& tx, std::int64_t org_id, const code::Actor& actor, const Period& period,
                                 const std::string& word, Date date);
// The number a new voucher of word in period takes, issued in the caller's transaction with the
// voucher itself (a rolled-back voucher rolls its number back too).
Result<int> next_voucher_number(db::Sql& tx, std::int64_t org_id, const code::Actor& actor, const Period& period,
                                const std::string& word, Date date);

}  // namespace tovrel::accounting
