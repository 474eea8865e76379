#pragma once
// The auxiliary items on a voucher's lines, checked against the subjects they are booked on.
#include <cstdint>
#include <map>
#include <vector>

#include "accounting/setup/chart_of_accounts.h"
#include "accounting/vouchers/voucher_rules.h"
#include "db/db.h"

namespace tovrel::accounting {

// Each line's tag checked and completed before the voucher is written: a line that names an item
// takes the item's type, a stored line the caller sent without a tag is judged by the tag it keeps,
// and a line on a subject keeping auxiliary accounting must name an item of that subject's type
// once the voucher is more than a draft. subjects holds the organisation's subjects the lines name.
Result<void> tag_voucher_lines(db::Sql& sql, std::int64_t org_id, std::vector<EntryLine>& lines,
                               const std::map<std::int64_t, Subject>& subjects, bool items_required);

// The same check for one line saved on its own (the entries page), line_no being how it is named.
Result<void> tag_voucher_line(db::Sql& sql, std::int64_t org_id, EntryLine& line, std::size_t line_no,
                              const std::map<std::int64_t, Subject>& subjects, bool items_required);

}  // namespace tovrel::accounting
