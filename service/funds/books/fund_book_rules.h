#pragma once
// How money documents become voucher lines, as plain functions: which subject a fund account is
// proposed to keep its money on, which subject a fee item's other side goes to when nobody chose
// one, and the lines of a document's voucher. No database, no HTTP.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/vouchers/voucher_rules.h"
#include "funds/journal/journal_rules.h"
#include "money.h"

namespace tovrel::funds {

// A subject money can be kept on (cash, bank, other monetary funds), as the proposal weighs it.
struct MoneySubject {
  std::int64_t id = 0;
  std::string code, name;
  std::string currency;  // "CNY" for a subject kept in yuan only
};

struct MoneyAccountName {
  std::string name, account_no, bank_name, currency;
};

// The subject a fund or platform account most likely is in the books: only one in the account's
// currency; the one naming the account number's last four digits, else the bank the account names
// ("招商银行…" finds 招商银行一般户, never 工商银行基本户 however alike the rest reads), else the
// longest shared run of the names; petty cash goes to 库存现金. None when nothing shares a name.
std::optional<std::int64_t> propose_subject(const MoneyAccountName& account, std::span<const MoneySubject> subjects);

// The standard chart's subject for the other side of a posting, by its fee item's name, when the
// company chose none: 采购付款 → 2202 应付账款, 收款 → 112201 亚马逊平台应收, …; an unknown item
// goes to 6301 营业外收入 when money came in and 660207 其他管理费用 when it went out.
std::string_view default_item_subject(std::string_view item_name, Direction direction);

// One movement of money of a document: on the account's subject, and its other side.
struct DocumentMovement {
  std::int64_t money_subject = 0, other_subject = 0;
  Direction direction = Direction::in;
  Money yuan;                                          // what the books carry
  std::optional<accounting::ForeignAmount> foreign;    // set when the money subject is kept in a currency
  std::string summary;
};

// Money in: the account's subject debited, the other side credited; money out the other way round.
// The foreign amount rides on the money line only: the other side is kept in yuan.
std::vector<accounting::EntryLine> document_lines(std::span<const DocumentMovement> movements);

// "收" when every movement brought money in, "付" when every one paid out, else "记".
std::string_view document_word(std::span<const DocumentMovement> movements);

}  // namespace tovrel::funds
