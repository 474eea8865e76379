#include "funds/books/fund_book_rules.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace tovrel::funds {

namespace {

std::string folded(std::string_view text) {
  std::string out;
  for (unsigned char c : text)
    if (c >= 0x80 || std::isalnum(c)) out += static_cast<char>(std::tolower(c));
  return out;
}

// Longest common run of bytes, not cut inside a UTF-8 character: a shared half character is no
// shared name.
std::size_t shared_run(const std::string& a, const std::string& b) {
  std::size_t best = 0;
  std::vector<std::size_t> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      cur[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : 0;
      if (cur[j] > best) {
        // Count only runs that start on a character boundary of a.
        const std::size_t start = i - cur[j];
        if ((static_cast<unsigned char>(a[start]) & 0xC0) != 0x80) best = cur[j];
      }
    }
    std::swap(prev, cur);
  }
  return best;
}

// "招商银行基本户" → "招商银行"; "中国工商银行" → "工商银行", as charts name it, while "中国银行" stays
// the bank it is; "" when the name holds no bank.
std::string bank_of(std::string_view name) {
  static constexpr std::string_view kBank = "银行", kChina = "中国";
  auto at = name.find(kBank);
  if (at == std::string_view::npos || at == 0) return {};
  std::string_view bank = name.substr(0, at + kBank.size());
  if (bank.starts_with(kChina) && bank.size() > kChina.size() + kBank.size()) bank.remove_prefix(kChina.size());
  return std::string(bank);
}

std::string last_digits(std::string_view account_no, std::size_t n) {
  std::string digits;
  for (char c : account_no)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  return digits.size() >= n ? digits.substr(digits.size() - n) : std::string();
}

}  // namespace

std::optional<std::int64_t> propose_subject(const MoneyAccountName& account, std::span<const MoneySubject> subjects) {
  std::vector<const MoneySubject*> same_currency;
  for (const auto& s : subjects)
    if (s.currency == account.currency) same_currency.push_back(&s);
  if (same_currency.empty()) return std::nullopt;

  if (const std::string tail = last_digits(account.account_no, 4); !tail.empty())
    for (const auto* s : same_currency)
      if (s->name.find(tail) != std::string::npos) return s->id;

  if (account.name.find("备用金") != std::string::npos || account.name.find("现金") != std::string::npos)
    for (const auto* s : same_currency)
      if (s->code == "1001" || s->name == "库存现金") return s->id;

  std::string bank = bank_of(account.bank_name);
  if (bank.empty()) bank = bank_of(account.name);
  const std::string name = folded(account.name);
  std::optional<std::int64_t> best;
  std::size_t best_run = 0;
  for (const auto* s : same_currency) {
    if (!bank.empty() && s->name.find(bank) == std::string::npos) continue;
    const std::size_t run = shared_run(name, folded(s->name));
    if (run > best_run) best_run = run, best = s->id;
  }
  // Three Chinese characters or eight letters: "支付" shared by 支付宝 and 连连支付 names neither.
  return best_run >= 8 || (!bank.empty() && best) ? best : std::nullopt;
}

std::string_view default_item_subject(std::string_view item_name, Direction direction) {
  static constexpr std::pair<std::string_view, std::string_view> kItems[] = {
      {"收款", "112201"},     {"销售回款", "112201"}, {"采购付款", "2202"},   {"采购货款", "2202"},
      {"物流运费", "660102"}, {"广告推广", "660103"}, {"平台费用", "660106"}, {"工资社保", "221101"},
      {"房租水电", "660203"}, {"办公费用", "660202"}, {"税费", "222102"},     {"其他收入", "6051"},
  };
  for (const auto& [item, code] : kItems)
    if (item == item_name) return code;
  return direction == Direction::in ? "6301" : "660207";
}

std::vector<accounting::EntryLine> document_lines(std::span<const DocumentMovement> movements) {
  std::vector<accounting::EntryLine> lines;
  // A request paid in five lines is one payment out of the bank: lines in yuan on the same subject
  // and side are one line. A foreign line stays apart, since its yuan is its own original × rate.
  auto add = [&lines](accounting::EntryLine line) {
    if (!line.foreign)
      for (auto& kept : lines)
        if (!kept.foreign && kept.subject_id == line.subject_id && (kept.debit.cents != 0) == (line.debit.cents != 0)) {
          kept.debit += line.debit;
          kept.credit += line.credit;
          return;
        }
    lines.push_back(std::move(line));
  };
  for (const auto& m : movements) {
    const bool in = m.direction == Direction::in;
    accounting::EntryLine money{std::nullopt, m.summary, m.money_subject, in ? m.yuan : Money{}, in ? Money{} : m.yuan};
    money.foreign = m.foreign;
    accounting::EntryLine other{std::nullopt, m.summary, m.other_subject, in ? Money{} : m.yuan, in ? m.yuan : Money{}};
    // The money line first for money in, the expense or payable first for money out, as a
    // bookkeeper writes them: debit above credit.
    if (in) {
      add(std::move(money));
      add(std::move(other));
    } else {
      add(std::move(other));
      add(std::move(money));
    }
  }
  return lines;
}

std::string_view document_word(std::span<const DocumentMovement> movements) {
  const bool all_in = std::all_of(movements.begin(), movements.end(), [](const auto& m) { return m.direction == Direction::in; });
  const bool all_out = std::all_of(movements.begin(), movements.end(), [](const auto& m) { return m.direction == Direction::out; });
  if (movements.empty()) return "记";
  return all_in ? "收" : all_out ? "付" : "记";
}

}  // namespace tovrel::funds
