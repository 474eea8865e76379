#pragma once
// The kinds of settlement line a company has, classified once (settlement_line_kinds). The import
// keeps the kinds of its lines in its own transaction; start-up classifies the kinds of books kept
// before, and again every kind classified by an older version of the rules. Reads join kKindJoin
// and take a line's bucket, parts and names from its kind; only this module runs the rules.
#include <cstdint>

#include "common/result.h"
#include "db/db.h"
#include "settlement/settlement_rules.h"

namespace tovrel::settlement {

// Joins each line `l` to its kind `k`.
inline constexpr const char* kKindJoin =
    " JOIN settlement_line_kinds k ON k.org_id = l.org_id AND k.transaction_type = l.transaction_type"
    " AND k.amount_type = l.amount_type AND k.amount_description = l.amount_description";

// Keeps the kinds of one settlement's lines that the company has not met before.
Result<void> keep_line_kinds(db::Sql& sql, std::int64_t org_id, std::int64_t settlement_ref);

// Classifies every kept kind whose rules version is not kLineKindRules; answers how many. Runs at
// start-up, under the start-up lock, before any read.
Result<int> refresh_line_kinds(db::Db& db);

// A kind's bucket as kept ("other" for a name this build does not know, as classify does).
Bucket kept_bucket(std::string_view name);

}  // namespace tovrel::settlement
