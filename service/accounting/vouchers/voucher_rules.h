#pragma once
// The double-entry rules of a voucher, as plain functions over plain records: no database, no
// HTTP. Handlers parse into these records, ask these rules, and only then touch the repository.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/setup/chart_of_accounts.h"
#include "common/result.h"
#include "money.h"
#include "rates/rate_rules.h"

namespace tovrel::accounting {

enum class VoucherStatus : int { draft = 0, pending = 1, reviewed = 2, posted = 3, voided = 4 };

std::optional<VoucherStatus> voucher_status_from(std::int64_t code);
// The name a user reads, in the request's language: "草稿"/"Draft", "待审核"/"Pending review", …
std::string status_name(VoucherStatus status);

// The four voucher words, in the order the editor offers them.
inline constexpr std::string_view kVoucherWords[] = {"记", "收", "付", "转"};
bool is_voucher_word(std::string_view word);

// Numbers are whole numbers from 1, written with at least three digits; "7", "07" and "007" are
// the same number, so two vouchers can never differ only by leading zeros.
std::optional<int> parse_voucher_no(std::string_view text);
std::string format_voucher_no(int number);                          // 7 → "007"
std::string voucher_label(std::string_view word, int number);       // "记-007"

// Review moves a pending voucher to reviewed, posting a reviewed one to posted; nothing else
// moves by these calls and nothing goes back.
bool can_move(VoucherStatus from, VoucherStatus to);
// Saving (update) and deleting are for drafts and vouchers pending review only.
bool is_editable(VoucherStatus status);
// A save may leave a voucher as a draft or hand it in for review, nothing else.
bool is_saveable_status(VoucherStatus status);

enum class VoucherChange { update, remove };
// Refused (code conflict) for a voucher already reviewed, posted or voided, naming it.
Result<void> check_can_change(std::string_view word, int number, VoucherStatus status, VoucherChange change);

// What a line on a subject kept in a foreign currency carries beside its yuan: the amount in that
// currency and the rate it was converted at. The yuan is original × rate, rounded once to the cent.
struct ForeignAmount {
  std::string currency;  // the subject's, filled in by the service, never taken from the request
  Money original;        // on the same side and with the same sign as the yuan amount
  rates::Rate rate;
  friend bool operator==(const ForeignAmount&, const ForeignAmount&) = default;
};

struct EntryLine {
  std::optional<std::int64_t> entry_id{};  // kept from a stored line, so its tags survive an edit
  std::string summary{};
  std::optional<std::int64_t> subject_id{};
  Money debit{}, credit{};
  // The auxiliary tag; a line whose caller sent none (auxiliary_given false) keeps what is stored.
  std::optional<std::int64_t> auxiliary_type{}, auxiliary_id{};
  bool auxiliary_given = false;
  // Set on lines of subjects kept in a foreign currency; last, so brace-built lines need not name it.
  std::optional<ForeignAmount> foreign{};
};

struct Totals {
  Money debit, credit;
};
// Refused when a side's sum does not fit, so no wrapped total can make two sides look equal.
Result<Totals> totals(std::span<const EntryLine> lines);

// A stored line may be named once: two lines sending the same entry id would be written to one row.
Result<void> check_entry_ids_unique(std::span<const EntryLine> lines);

// Whatever the status: no line carries both a debit and a credit.
Result<void> check_line_shapes(std::span<const EntryLine> lines);
// Equal totals that are not zero: a voucher of nothing balances nothing.
Result<void> check_balanced(std::span<const EntryLine> lines);
// What a voucher handed in for review (or reviewed, or posted) must be: at least two lines, each
// with an amount on one side and an enabled leaf subject of the organisation, and balanced.
// subjects holds the organisation's subjects that the lines name; an id missing from it is
// another organisation's or none at all.
Result<void> check_complete(std::span<const EntryLine> lines, const std::map<std::int64_t, Subject>& subjects);
// A draft may be incomplete, but a subject it names must still be one of the organisation's.
Result<void> check_subjects_known(std::span<const EntryLine> lines, const std::map<std::int64_t, Subject>& subjects);

// The organisation's subjects kept in a foreign currency, by id ("USD" for 100203).
using SubjectCurrencies = std::map<std::int64_t, std::string>;
// original × rate in yuan, rounded once to the cent, halves away from zero.
Result<Money> yuan_of(Money original, rates::Rate rate);
// Lines on foreign-currency subjects. Any line carrying an original amount must be on such a
// subject, and its yuan must be exactly original × rate, save an original of 0: an exchange
// difference, which changes only the yuan value of the balance. With complete (a voucher handed in for
// review or beyond) every line on such a subject must carry them; a draft may still lack them.
Result<void> check_foreign_lines(std::span<const EntryLine> lines, const SubjectCurrencies& currencies, bool complete);

// Un-review moves a reviewed voucher back to pending, and only the one who reviewed it may do so:
// a posted voucher is in the books and is corrected by a reversal, never by going back.
Result<void> check_can_unreview(std::string_view label, VoucherStatus status, bool reviewed_by_caller,
                                std::string_view reviewer);
// Only a posted voucher is reversed, and only once; reversed_by names the voucher that already did.
Result<void> check_can_reverse(std::string_view label, VoucherStatus status, std::optional<std::string> reversed_by);
// The reversal's lines: the original's subjects and sides with the amounts negated, each summary
// led by the reference to the original, so the ledger shows the correction beside the original.
std::vector<EntryLine> reversal_lines(std::span<const EntryLine> original, std::string_view reference);
// "冲销 记-006" / "Reversal of 记-006": what the reversal says about the voucher it cancels.
std::string reversal_reference(std::string_view original_label);

// Every subject id below the given one (and itself), following parent codes: a filter on
// 1002 银行存款 also finds the entries booked on 100201 and 100202.
std::vector<std::int64_t> subject_and_descendants(std::span<const Subject> chart, std::int64_t subject_id);

}  // namespace tovrel::accounting
