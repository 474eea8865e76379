#pragma once
// The fund side in the books: the subject each fund and platform account keeps its money on, the
// voucher every money document drafts there (pending review, in the document's own transaction),
// and the month-end comparison of each account's journal with its subject.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "code/code_engine.h"
#include "common/result.h"
#include "date.h"
#include "db/db.h"
#include "http/router.h"
#include "money.h"

namespace tovrel::funds {

// When money documents reach the books: each as it happens (the default), or the month's together,
// generated when the accountant closes it.
enum class VoucherTiming { per_document, month_end };
std::string_view voucher_timing_name(VoucherTiming timing);  // "document", "monthEnd"
Result<VoucherTiming> voucher_timing(db::Sql& sql, std::int64_t org_id);
Result<void> save_voucher_timing(db::Sql& sql, std::int64_t org_id, VoucherTiming timing, std::int64_t now_ms);

// The month's postings as money documents, one row per posting that is no opening balance and not
// undone: a manual or imported entry is a document of its own ("journal", by the posting's id), a
// payment or receipt is named by its number. Columns: kind, ref, number, account_id, day, direction,
// amount_cents. Parameters: org id, the month's first day, its last day ("YYYY-MM-DD").
inline constexpr std::string_view kMonthPostingsSql =
    "SELECT CASE WHEN p.source_kind IN ('manual', 'import') THEN 'journal' ELSE p.source_kind END AS kind,"
    " CASE WHEN p.source_kind IN ('manual', 'import') THEN CAST(p.id AS TEXT) ELSE p.doc_no END AS ref,"
    " CASE WHEN p.source_kind IN ('manual', 'import') THEN COALESCE(fi.item_name, '') ELSE p.doc_no END AS number,"
    " p.account_id, p.day, p.direction, p.amount_cents"
    " FROM fund_postings p LEFT JOIN fund_fee_items fi ON fi.org_id = p.org_id AND fi.id = p.fee_item_id"
    " WHERE p.org_id = ? AND p.day >= ? AND p.day <= ? AND p.cancelled_at IS NULL AND p.source_kind <> 'opening'";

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
// it moves has no linked subject or its day lies in no accounting period, or while the company
// books its money documents at month end: the document then stays on the month-end check's list of
// what is not yet in the books. A foreign account's line carries the original amount at the day's
// rate. Run inside the document's own transaction.
Result<std::optional<DraftedVoucher>> draft_document_voucher(db::Sql& tx, std::int64_t org_id, std::int64_t user_id,
                                                             const code::Actor& actor, const FundDocument& doc);

// An undone document takes its voucher back while it is unposted. A reviewed one must be
// un-reviewed first, and a posted one is refused until the books reverse it: the fund side never
// writes into posted books on its own. A voucher deleted or voided by hand, or reversed, lets go.
Result<void> drop_document_voucher(db::Sql& tx, std::int64_t org_id, const FundDocument& doc);

// What generating a month's vouchers did: vouchers drafted (replaced of them took the place of an
// unposted draft of the same document), documents whose reviewed or posted voucher stays, and
// documents that still cannot be booked (no linked subject, no open period).
struct MonthVouchers {
  std::int64_t drafted = 0, replaced = 0, kept = 0, unbookable = 0;
  std::vector<std::string> refused;  // "收款 SK…：没有 USD 在 … 的汇率", the first 20: booked once fixed
};

// Drafts one voucher per money document of the month (payments, receipts, manual entries, platform
// payouts) that is not yet in the books, each as draft_document_voucher would have at the time. A
// document's unposted voucher is replaced, never joined by another; a reviewed or posted one stays.
// Locks the month's period first, so two clients generating at once run one after the other and the
// second replaces what the first drafted. A document the books refuse (a rate missing) is named
// and left out; the others are still booked.
Result<MonthVouchers> generate_month_vouchers(db::Sql& tx, std::int64_t org_id, std::int64_t user_id, const code::Actor& actor,
                                              Date month);

// The money subjects' links (GET/POST "finance/erp/fund-books/links") and the month-end check
// (GET "finance/erp/fund-books/check?month=YYYY-MM"), when documents are booked (GET/POST
// "finance/erp/fund-books/settings") and the month's vouchers (POST "finance/erp/fund-books/generate").
void register_fund_book_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::funds
