/*
 * Turns money documents (payments and receipts by number, manual or imported journal postings by
 * id, platform payout records by id) into vouchers pending review, and keeps a
 * fund_document_vouchers row linking each document to its voucher. read_document gathers a
 * document's live movements. book_document resolves each movement's money and other-side subjects,
 * brings the amount to yuan, picks an accounting period, inserts the voucher and writes the link,
 * all on the caller's transaction. draft_document_voucher does this for one document unless the
 * org books at month end; generate_month_vouchers does it for a whole month, and
 * drop_document_voucher undoes it. Most reasons a document cannot be booked yet (no linked
 * subject, no period, a disabled subject) yield nullopt rather than an error.
 */
#include "funds/books/fund_books.h"

#include <algorithm>
#include <map>
#include <set>

#include "accounting/ledgers/ledger_books.h"
#include "accounting/setup/period_repository.h"
#include "accounting/setup/subject_repository.h"
#include "accounting/vouchers/voucher_numbering.h"
#include "accounting/vouchers/voucher_repository.h"
#include "clock.h"
#include "db/concurrency.h"
#include "errors.h"
#include "funds/books/fund_book_repository.h"
#include "funds/books/fund_book_rules.h"
#include "funds/funds_support.h"
#include "http/reply.h"
#include "i18n.h"
#include "rates/rate_repository.h"

namespace tovrel::funds {

namespace {

using nlohmann::json;

// What a document moved, read back from the journal (or the platform record) it wrote.
struct RawMovement {
  std::string account_kind;  // "fund" or "platform"
  std::int64_t account_id = 0;
  Direction direction = Direction::in;
  Money amount;              // in the account's currency
  Date day;
  // When set and the item has a chosen subject, other_subject takes that; otherwise item_name
  // picks the standard subject.
  std::optional<std::int64_t> fee_item_id;
  std::string item_name, remark;
};

// The title also becomes the voucher's remark and the start of every line's summary.
struct DocumentHead {
  std::string number;  // what the voucher names as its source
  std::string title;   // "付款 QK20261120049"
  std::vector<RawMovement> movements;
};

// Only the four kinds read_document accepts reach this; "journal" gets the last label.
std::string kind_label(std::string_view kind) {
  if (kind == "payment") return tr("付款", "Payment");
  if (kind == "receipt") return tr("收款", "Receipt");
  if (kind == "platform") return tr("平台回款", "Platform payout");
  return tr("资金流水", "Fund entry");
}

// A document with no live posting or record gives an empty movement list, not an error, and
// book_document then drafts nothing; an unknown kind is invalid.
Result<DocumentHead> read_document(db::Sql& tx, std::int64_t org_id, const FundDocument& doc) {
  DocumentHead head;
  // Columns are read by position, so kColumns must keep its order: account, direction, amount,
  // day, fee item, item name, remark. One unparsable day fails the whole read.
  auto visit = [&](const db::Row& r) -> Result<void> {
    auto day = Date::parse(r.text(3));
    if (!day) return make_error("internal", "posting day " + r.text(3) + " is not a date");
    head.movements.push_back({"fund", r.integer(0), direction_from(r.text(1)).value_or(Direction::in), Money{r.integer(2)}, *day,
                              r.optional_integer(4), r.text(5), r.text(6)});
    return {};
  };
  static constexpr std::string_view kColumns =
      "SELECT p.account_id, p.direction, p.amount_cents, p.day, p.fee_item_id, COALESCE(fi.item_name, ''), p.remark"
      " FROM fund_postings p LEFT JOIN fund_fee_items fi ON fi.org_id = p.org_id AND fi.id = p.fee_item_id";
  // Every live posting carrying the number forms the one document, in posting-id order; the first
  // one's day later dates the voucher.
  if (doc.kind == "payment" || doc.kind == "receipt") {
    head.number = doc.ref;
    auto read = tx.each_row(visit,
                            std::string(kColumns) +
                                " WHERE p.org_id = ? AND p.source_kind = ? AND p.doc_no = ? AND p.cancelled_at IS NULL ORDER BY p.id",
                            org_id, doc.kind, doc.ref);
    if (!read) return read.error();
  } else if (doc.kind == "journal") {
    // An id that is zero or does not parse is invalid. Only manual or imported postings count as
    // journal documents, since payment and receipt postings are reached through their number.
    auto id = http::id_from_text(doc.ref, "id");
    if (!id || !*id) return invalid("journal entry id");
    // Stored with the voucher, so in the books' own words whatever the caller's language.
    head.number = "流水" + doc.ref;
    auto read = tx.each_row(visit,
                            std::string(kColumns) +
                                " WHERE p.org_id = ? AND p.id = ? AND p.source_kind IN ('manual', 'import') AND p.cancelled_at IS NULL",
                            org_id, **id);
    if (!read) return read.error();
  } else if (doc.kind == "platform") {
    auto id = http::id_from_text(doc.ref, "id");
    if (!id || !*id) return invalid("platform record id");
    // A missing record leaves no movements. A found one is always money in with no fee item and
    // item name "收款", so its other side is always the standard subject for that name.
    auto row = tx.query_one("SELECT account_id, amount_cents, posted_day, record_no, remark FROM payment_platform_records"
                            " WHERE org_id = ? AND id = ?",
                            org_id, **id);
    if (!row) return row.error();
    if (*row) {
      auto day = Date::parse((*row)->text(2));
      if (!day) return make_error("internal", "record day is not a date");
      // A record without its own number is named "平台记录" plus its id.
      head.number = (*row)->text(3).empty() ? "平台记录" + doc.ref : (*row)->text(3);
      head.movements.push_back({"platform", (*row)->integer(0), Direction::in, Money{(*row)->integer(1)}, *day, std::nullopt,
                                "收款", (*row)->text(4)});
    }
  } else {
    return invalid("unknown document kind");
  }
  head.title = kind_label(doc.kind) + " " + head.number;
  return head;
}

// Looks the account up by kind, "fund" or "platform"; a missing account is not_found.
Result<std::string> account_currency(db::Sql& tx, std::int64_t org_id, std::string_view kind, std::int64_t account_id) {
  auto account = FundBookRepository(tx).account(org_id, kind, account_id);
  if (!account) return account.error();
  if (!*account) return not_found(tr("资金账户不存在", "Fund account not found"));
  return (*account)->currency;
}

// The subject the other side goes to: the item's own choice, else the standard one for its name.
Result<std::optional<std::int64_t>> other_subject(db::Sql& tx, std::int64_t org_id, const RawMovement& m) {
  // The item's own subject wins; no item, or an item without a subject, falls back to the standard
  // code for its name.
  if (m.fee_item_id) {
    auto chosen = FundBookRepository(tx).item_subject(org_id, *m.fee_item_id);
    if (!chosen) return chosen.error();
    if (*chosen) return *chosen;
  }
  auto subject = accounting::SubjectRepository(tx).find_by_code(org_id, default_item_subject(m.item_name, m.direction));
  if (!subject) return subject.error();
  // The chart lacks the standard code: no subject, and book_document then drafts nothing for the
  // document.
  if (!*subject) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{(*subject)->id};
}

// voucher_id comes from the link row even when the header is gone, so a link to a voucher deleted
// by hand is still told apart from no link.
struct Link {
  std::int64_t voucher_id = 0;
  std::optional<accounting::VoucherHeader> voucher;  // none when deleted by hand since
};

// lock is for callers about to remove or replace the voucher; book_document reads without a lock.
Result<std::optional<Link>> find_link(db::Sql& tx, std::int64_t org_id, const FundDocument& doc, bool lock) {
  auto row = tx.query_one("SELECT voucher_id FROM fund_document_vouchers WHERE org_id = ? AND doc_kind = ? AND doc_ref = ?", org_id,
                          doc.kind, doc.ref);
  if (!row) return row.error();
  if (!*row) return std::optional<Link>{};
  Link link{(*row)->integer(0), std::nullopt};
  accounting::VoucherRepository vouchers(tx);
  auto headers = lock ? vouchers.lock_headers(org_id, {link.voucher_id}) : vouchers.find_headers(org_id, {link.voucher_id});
  if (!headers) return headers.error();
  if (!headers->empty()) link.voucher = headers->front();
  return std::optional<Link>{link};
}

// The document's voucher as it stands now, drafted unless it has a live one already.
Result<std::optional<DraftedVoucher>> book_document(db::Sql& tx, std::int64_t org_id, std::int64_t user_id, const code::Actor& actor,
                                                    const FundDocument& doc) {
  using Drafted = std::optional<DraftedVoucher>;
  // A linked voucher that is not voided is returned as it is, with no note, so drafting a document
  // twice gives one voucher. A voided or deleted one is drafted anew and the link row overwritten
  // at the end.
  auto existing = find_link(tx, org_id, doc, false);
  if (!existing) return existing.error();
  if (*existing && (*existing)->voucher && (*existing)->voucher->status != accounting::VoucherStatus::voided)
    return Drafted{DraftedVoucher{(*existing)->voucher_id, accounting::voucher_label((*existing)->voucher->word, (*existing)->voucher->number),
                                  std::nullopt}};
  auto head = read_document(tx, org_id, doc);
  if (!head) return head.error();
  if (head->movements.empty()) return Drafted{};

  accounting::VoucherRepository vouchers(tx);
  // Maps a subject id to the currency it keeps; a subject missing from the map is kept in yuan
  // only.
  auto currencies = vouchers.subject_currencies(org_id);
  if (!currencies) return currencies.error();
  std::vector<DocumentMovement> movements;
  std::vector<std::int64_t> subject_ids;
  for (const auto& m : head->movements) {
    auto money = FundBookRepository(tx).linked_subject(org_id, m.account_kind, m.account_id);
    if (!money) return money.error();
    auto other = other_subject(tx, org_id, m);
    if (!other) return other.error();
    // One movement lacking its money or other subject leaves the whole document unbooked, not just
    // that line.
    if (!*money || !*other) return Drafted{};
    auto currency = account_currency(tx, org_id, m.account_kind, m.account_id);
    if (!currency) return currency.error();
    DocumentMovement d{**money, **other, m.direction, m.amount, std::nullopt,
                       head->title + (m.remark.empty() ? std::string() : " " + m.remark)};
    // An account whose currency differs from the subject's is first converted into the subject's
    // currency at the money day's rate; an account in the subject's own currency is taken as it
    // stands.
    if (auto kept = currencies->find(**money); kept != currencies->end()) {
      // The subject keeps the account's money: the original amount at the money day's rate, the yuan
      // exactly original × rate.
      auto rate = rates::RateRepository(tx).rate_on(org_id, kept->second, m.day);
      if (!rate) return rate.error();
      // A missing rate is a conflict error, not nullopt: it fails the document's own transaction,
      // while generate_month_vouchers counts it and names it in refused.
      if (!*rate)
        return conflict(tr("没有 ", "No ") + kept->second + tr(" 在 ", " rate on ") + m.day.to_string() +
                        tr(" 的汇率，无法生成凭证", "; the voucher cannot be drafted"));
      Money original = m.amount;
      if (*currency != kept->second) {
        auto moved = rates::convert(tx, org_id, m.amount, *currency, kept->second, m.day);
        if (!moved) return moved.error();
        original = *moved;
      }
      auto yuan = accounting::yuan_of(original, (*rate)->rate);
      if (!yuan) return yuan.error();
      d.yuan = *yuan;
      d.foreign = accounting::ForeignAmount{kept->second, original, (*rate)->rate};
    } else if (*currency != rates::kBookCurrency) {
      auto yuan = rates::convert(tx, org_id, m.amount, *currency, rates::kBookCurrency, m.day);
      if (!yuan) return yuan.error();
      d.yuan = *yuan;
    }
    // A movement worth zero yuan is dropped; if all are, nothing is drafted.
    if (d.yuan.cents == 0) continue;
    subject_ids.push_back(d.money_subject);
    subject_ids.push_back(d.other_subject);
    movements.push_back(std::move(d));
  }
  if (movements.empty()) return Drafted{};
  // A subject disabled or given children since it was linked leaves the document unbooked rather
  // than turning the payment itself down.
  auto found = accounting::SubjectRepository(tx).find_many(org_id, subject_ids);
  if (!found) return found.error();
  std::map<std::int64_t, accounting::Subject> chart;
  for (auto& s : *found) chart.emplace(s.id, std::move(s));
  // Every subject used must still exist, be a leaf and be enabled.
  for (auto id : subject_ids)
    if (auto it = chart.find(id); it == chart.end() || !it->second.is_leaf || !it->second.enabled) return Drafted{};

  // The voucher takes the first movement's day, the lowest posting id for a payment or receipt.
  const Date money_day = head->movements.front().day;
  Date day = money_day;
  DraftedVoucher drafted;
  accounting::PeriodRepository periods(tx);
  // Exclusively: the voucher is numbered from the period's highest number.
  auto period = periods.lock_for_date(org_id, day, db::RowLock::exclusive);
  if (!period) return period.error();
  if (!*period) return Drafted{};
  // The day's period is closed: the voucher moves to the first open period after it, dated that
  // period's first day, and the note says so. No later open period leaves the document unbooked.
  if ((*period)->status == static_cast<int>(accounting::PeriodStatus::closed)) {
    const std::string closed = (*period)->code;
    period = periods.lock_first_open_after(org_id, day, db::RowLock::exclusive);
    if (!period) return period.error();
    if (!*period) return Drafted{};
    day = (*period)->start;
    drafted.note = tr("会计期间 ", "Period ") + closed + tr(" 已结账，凭证记入 ", " is closed; the voucher is booked in ") +
                   (*period)->code + tr("，日期 ", ", dated ") + day.to_string();
  }
  // A period that refuses changes for any other reason also leaves the document unbooked.
  if (!accounting::check_accepts_changes(**period)) return Drafted{};

  // document_lines merges yuan lines on the same subject and side; failures of check_complete and
  // check_foreign_lines are returned as errors, not nullopt.
  auto lines = document_lines(movements);
  if (auto complete = accounting::check_complete(lines, chart); !complete) return complete.error();
  if (auto foreign = accounting::check_foreign_lines(lines, *currencies, true); !foreign) return foreign.error();
  const std::string word(document_word(movements));
  auto number = accounting::next_voucher_number(tx, org_id, actor, **period, word, day);
  if (!number) return number.error();
  auto preparer = vouchers.user_name(org_id, user_id);
  if (!preparer) return preparer.error();
  accounting::VoucherHeader h;
  h.period_id = (*period)->id;
  h.word = word;
  h.number = *number;
  h.date = day;
  h.status = accounting::VoucherStatus::pending;
  h.original_doc_no = head->number;
  h.remark = head->title;
  // Keeps the money's own day in the remark when a closed period moved the voucher.
  if (day != money_day) h.remark += tr("，发生日 ", ", dated ") + money_day.to_string();
  h.preparer_name = *preparer;
  auto made = vouchers.insert(org_id, h, user_id, lines, now_ms());
  if (!made) return made.error();
  // The upsert lets a link left behind by a voided or deleted voucher point at the new one.
  auto linked = tx.execute(
      "INSERT INTO fund_document_vouchers (org_id, doc_kind, doc_ref, voucher_id) VALUES (?, ?, ?, ?)"
      " ON CONFLICT (org_id, doc_kind, doc_ref) DO UPDATE SET voucher_id = excluded.voucher_id",
      org_id, doc.kind, doc.ref, *made);
  if (!linked) return linked.error();
  drafted.voucher_id = *made;
  drafted.label = accounting::voucher_label(h.word, h.number);
  return Drafted{drafted};
}

}  // namespace

// Any timing other than month_end is stored as "document".
std::string_view voucher_timing_name(VoucherTiming timing) {
  return timing == VoucherTiming::month_end ? "monthEnd" : "document";
}

// No settings row, or a value other than "monthEnd", reads as per_document.
Result<VoucherTiming> voucher_timing(db::Sql& sql, std::int64_t org_id) {
  auto row = sql.query_one("SELECT voucher_timing FROM fund_book_settings WHERE org_id = ?", org_id);
  if (!row) return row.error();
  return *row && (*row)->text(0) == voucher_timing_name(VoucherTiming::month_end) ? VoucherTiming::month_end
                                                                                   : VoucherTiming::per_document;
}

Result<void> save_voucher_timing(db::Sql& sql, std::int64_t org_id, VoucherTiming timing, std::int64_t now_ms) {
  auto saved = sql.execute(
      "INSERT INTO fund_book_settings (org_id, voucher_timing, updated_at) VALUES (?, ?, ?)"
      " ON CONFLICT (org_id) DO UPDATE SET voucher_timing = excluded.voucher_timing, updated_at = excluded.updated_at",
      org_id, std::string(voucher_timing_name(timing)), now_ms);
  if (!saved) return saved.error();
  return {};
}

Result<std::optional<DraftedVoucher>> draft_document_voucher(db::Sql& tx, std::int64_t org_id, std::int64_t user_id,
                                                             const code::Actor& actor, const FundDocument& doc) {
  auto timing = voucher_timing(tx, org_id);
  if (!timing) return timing.error();
  // At month end nothing is drafted now; the document waits for generate_month_vouchers.
  if (*timing == VoucherTiming::month_end) return std::optional<DraftedVoucher>{};
  return book_document(tx, org_id, user_id, actor, doc);
}

Result<MonthVouchers> generate_month_vouchers(db::Sql& tx, std::int64_t org_id, std::int64_t user_id, const code::Actor& actor,
                                              Date month) {
  // Both bounds are inclusive, since the queries compare with >= and <=.
  const Date start{month.year, month.month, 1};
  const Date end{month.year, month.month, days_in_month(month.year, month.month)};
  // The month's period first and exclusively: a second client generating the same month waits here
  // until the first commits, then reads its vouchers and replaces them instead of adding its own.
  auto period = accounting::PeriodRepository(tx).lock_for_date(org_id, start, db::RowLock::exclusive);
  if (!period) return period.error();
  // A month without an accounting period is not_found and nothing is drafted.
  if (!*period)
    return not_found(tr("没有会计期间 ", "No accounting period ") + accounting::period_code(start.year, start.month));

  std::vector<FundDocument> docs;
  // Parameters go org, start, end for kMonthPostingsSql, then org, start, end again for the
  // platform records. Each payment or receipt collapses to one row at its earliest day; postings
  // with an empty ref are left out. ORDER BY 3 sorts on the "YYYY-MM-DD" day text, which orders by
  // date, then by kind and ref.
  auto listed = tx.each_row(
      [&](const db::Row& r) -> Result<void> {
        docs.push_back({r.text(0), r.text(1)});
        return {};
      },
      "SELECT x.kind, x.ref, MIN(x.day) FROM (" + std::string(kMonthPostingsSql) +
          ") x WHERE x.ref <> '' GROUP BY x.kind, x.ref"
          " UNION ALL SELECT 'platform', CAST(id AS TEXT), posted_day FROM payment_platform_records WHERE org_id = ?"
          " AND posted_day >= ? AND posted_day <= ? ORDER BY 3, 1, 2",
      org_id, start.to_string(), end.to_string(), org_id, start.to_string(), end.to_string());
  if (!listed) return listed.error();
  // Drafted in the order the money moved, so the vouchers' numbers follow their days.
  MonthVouchers out;
  for (const auto& doc : docs) {
    // The voucher header is locked before deciding whether to keep, remove or redraft it.
    auto link = find_link(tx, org_id, doc, true);
    if (!link) return link.error();
    if (*link && (*link)->voucher) {
      const auto& v = *(*link)->voucher;
      // A reviewed or posted voucher stays and the document is not drafted again.
      if (v.status == accounting::VoucherStatus::reviewed || v.status == accounting::VoucherStatus::posted) {
        ++out.kept;
        continue;
      }
      // The editable draft is removed first, so book_document finds no live voucher and drafts a
      // fresh one under a new number. A voided voucher or a missing header skips this, and
      // book_document drafts anew on its own.
      if (accounting::is_editable(v.status)) {
        if (auto removed = accounting::VoucherRepository(tx).remove(org_id, v.id); !removed) return removed.error();
        ++out.replaced;
      }
    }
    auto drafted = book_document(tx, org_id, user_id, actor, doc);
    if (!drafted) {
      // Only what the books refuse is left out; a failing database ends the batch.
      if (drafted.error().code != "conflict" && drafted.error().code != "invalid") return drafted.error();
      // unbookable counts every refused document; only the first 20 are named, titled by
      // re-reading the document, or by kind and ref when that read fails.
      ++out.unbookable;
      if (out.refused.size() < 20) {
        auto head = read_document(tx, org_id, doc);
        out.refused.push_back((head ? head->title : doc.kind + " " + doc.ref) + tr("：", ": ") + drafted.error().message);
      }
      continue;
    }
    // nullopt (no linked subject, no period, a disabled subject) counts as unbookable without a
    // message.
    if (*drafted) ++out.drafted;
    else ++out.unbookable;
  }
  return out;
}

// No link means nothing to undo.
Result<void> drop_document_voucher(db::Sql& tx, std::int64_t org_id, const FundDocument& doc) {
  auto link = find_link(tx, org_id, doc, true);
  if (!link) return link.error();
  if (!*link) return {};
  if (const auto& v = (*link)->voucher) {
    const std::string label = accounting::voucher_label(v->word, v->number);
    using enum accounting::VoucherStatus;
    if (v->status == reviewed)
      return conflict(tr("凭证 ", "Voucher ") + label + tr(" 已审核，请先取消审核再撤销", " is reviewed; un-review it before undoing this"));
    // A posted voucher that has been reversed is allowed through: it stays in the books, only the
    // link goes.
    if (v->status == posted && !v->reversed_by)
      return conflict(tr("凭证 ", "Voucher ") + label +
                      tr(" 已记账，请先在凭证列表冲销它再撤销", " is posted; reverse it in the voucher list before undoing this"));
    // A voucher deleted by hand skips every check above, and only the link row is removed.
    if (accounting::is_editable(v->status))
      if (auto removed = accounting::VoucherRepository(tx).remove(org_id, v->id); !removed) return removed.error();
  }
  // The link row goes in every case that reaches here, so a later draft of the same document
  // starts fresh.
  auto forgot = tx.execute("DELETE FROM fund_document_vouchers WHERE org_id = ? AND doc_kind = ? AND doc_ref = ?", org_id, doc.kind,
                           doc.ref);
  if (!forgot) return forgot.error();
  return {};
}

}  // namespace tovrel::funds
