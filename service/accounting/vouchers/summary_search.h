#pragma once
// "Summary contains" for vouchers and their entries, shared by the voucher list, the entries list
// and the entries export. On SQLite a needle of three characters or more is looked up in the
// trigram index of each voucher's summaries (voucher_summary_search); on PostgreSQL the planner
// takes the trigram index on voucher_entries.summary for the ILIKE by itself. Either way the index
// finds exactly what the plain scan finds: SQLite's LIKE and PostgreSQL's ILIKE ignore the case of
// ASCII letters, and so does the search.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/db.h"

namespace tovrel::accounting {

struct SqlCondition {
  std::string sql;  // no leading AND
  std::vector<db::Value> params;
};

// indexed: the index where the needle allows it; scan: never (to compare the two).
enum class SummarySearch { indexed, scan };

// Vouchers (alias vouchers, e.g. "v") with an entry of the organisation whose summary contains part.
SqlCondition voucher_summary_contains(db::Dialect dialect, std::string_view vouchers, std::int64_t org_id,
                                      std::string_view part, SummarySearch search = SummarySearch::indexed);
// Entries (alias entries, e.g. "e") whose summary contains part.
SqlCondition entry_summary_contains(db::Dialect dialect, std::string_view entries, std::string_view part,
                                    SummarySearch search = SummarySearch::indexed);

// Characters (not bytes) in UTF-8 text: the trigram index needs three of them.
std::size_t utf8_length(std::string_view text);

}  // namespace tovrel::accounting
