#pragma once
// The fund side in the books: the subject each fund and platform account keeps its money on, the
// voucher every money document drafts there (pending review, in the document's own transaction),
// and the month-end comparison of each account's journal with its subject.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "code/code_engine.h"
#include "common/result.h"
#include "date.h"
#include "db/db.h"
#include "http/router.h"
#include "money.h"

namespace tovrel::funds {

// A money document: its kind and what names it ("payment" and "receipt" by number, "journal" by
// the manual posting's id, "platform" by the platform record's id).
struct FundDocument {
  std::string kind, ref;
};

struct DraftedVoucher {
  std::int64_t voucher_id = 0;
  std::string label;                 // "付-004"
  std::optional<std::string> note;   // set when a closed month sent it to the next open period
};

// Drafts the document's voucher from its live postings (or its platform record), on the linked
// subjects, dated the money's day and pending review. Nothing is drafted (nullopt) while an account
// it moves has no linked subject or its day lies in no accounting period: the document then stays
// on the month-end check's list of what is not yet in the books. A foreign account's line carries
// the original amount at the day's rate. Run inside the document's own transaction.
Result<std::optional<DraftedVoucher>> draft_document_voucher(db::Sql& tx, std::int64_t org_id, std::int64_t user_id,
                                                             const code::Actor& actor, const FundDocument& doc);

// An undone document takes its voucher back while it is unposted. A reviewed one must be
// un-reviewed first, and a posted one is refused until the books reverse it: the fund side never
// writes into posted books on its own. A voucher deleted or voided by hand, or reversed, lets go.
Result<void> drop_document_voucher(db::Sql& tx, std::int64_t org_id, const FundDocument& doc);

// The money subjects' links (GET/POST "finance/erp/fund-books/links") and the month-end check
// (GET "finance/erp/fund-books/check?month=YYYY-MM").
void register_fund_book_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::funds
