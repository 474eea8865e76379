#include "funds/journal/journal_rules.h"

#include <regex>
#include <utility>

#include <nlohmann/json.hpp>

#include "common/text.h"
#include "errors.h"
#include "i18n.h"
#include "json_text.h"

namespace tovrel::funds {

std::optional<Direction> direction_from(std::string_view text) {
  if (text == "in") return Direction::in;
  if (text == "out") return Direction::out;
  return std::nullopt;
}

std::string_view direction_name(Direction d) { return d == Direction::in ? "in" : "out"; }

Money signed_amount(Direction d, Money amount) { return d == Direction::in ? amount : -amount; }

namespace {
constexpr std::pair<FeeItemKind, std::string_view> kKindNames[] = {{FeeItemKind::expense, "expense"},
                                                                   {FeeItemKind::income, "income"},
                                                                   {FeeItemKind::transfer, "transfer"},
                                                                   {FeeItemKind::purchase, "purchase"},
                                                                   {FeeItemKind::opening, "opening"}};
}  // namespace

std::string_view fee_item_kind_name(FeeItemKind kind) {
  for (const auto& [k, name] : kKindNames)
    if (k == kind) return name;
  return "expense";
}

FeeItemKind fee_item_kind_from(std::string_view text) {
  for (const auto& [k, name] : kKindNames)
    if (name == text) return k;
  return FeeItemKind::expense;
}

bool is_local_cost(Direction d, std::optional<FeeItemKind> item_kind) {
  return d == Direction::out && item_kind.value_or(FeeItemKind::expense) == FeeItemKind::expense;
}

Result<Money> posting_amount(const nlohmann::json& value) {
  if (value.is_null() || (value.is_string() && trim(value.get<std::string>()).empty()))
    return invalid(tr("请输入金额！", "Please enter an amount!"));
  if (!value.is_string() && !value.is_number()) return invalid(tr("金额必须是数字", "The amount must be a number"));
  auto amount = value.is_string() ? Money::parse(trim(value.get<std::string>())) : Money::from_json(value);
  if (!amount) {
    // Say what is wrong with the amount: "1e3" or "1,000" is not an amount with too many decimals.
    static const std::regex plain(R"([+-]?(\d+(\.\d*)?|\.\d+))");
    static const std::regex over_two(R"([+-]?\d*\.\d{3,})");
    const std::string text = value.is_string() ? trim(value.get<std::string>()) : value.dump();
    if (!std::regex_match(text, plain))
      return invalid(tr("金额不是普通的数字金额（例如 1000.00）：", "Not a plain amount (such as 1000.00): ") + describe(value));
    if (std::regex_match(text, over_two))
      return invalid(tr("金额最多两位小数：", "The amount takes at most two decimals: ") + describe(value));
    return amount.error();
  }
  // "0" and "-0" are no movement of money, whatever their sign.
  if (amount->cents <= 0) return invalid(tr("请输入金额必须为正数！", "The amount must be a positive number!"));
  return amount;
}

Source source_of(std::string_view source_kind) {
  // An imported entry stands for one written by hand in the former system: no document of ours
  // backs it, so it is reversed the same way.
  if (source_kind == "manual" || source_kind == "import") return Source::manual;
  if (source_kind == "opening") return Source::opening;
  return Source::document;
}

Result<void> check_can_cancel(const PostingState& posting) {
  if (posting.cancelled) return conflict(tr("该笔记账已撤销", "This entry has already been reversed"));
  // An opening balance has no document behind it to change, so it gets its own answer.
  if (posting.source == Source::opening)
    return conflict(tr("期初余额流水不能撤销", "An opening-balance entry cannot be reversed"));
  if (posting.source != Source::manual)
    return conflict(tr("来自单据的流水不能撤销，请修改原单据", "An entry from a document cannot be reversed; change the document"));
  return {};
}

Result<std::vector<DayRow>> with_closing_balances(const std::vector<DaySums>& days, Money current,
                                                  const std::map<std::string, Money>& net_by_day) {
  std::vector<DayRow> out;
  out.reserve(days.size());
  // Walk from the newest day back, taking off what each later day added.
  Money after;  // net of the days after the one being closed
  auto later = net_by_day.rbegin();
  for (const auto& d : days) {
    while (later != net_by_day.rend() && later->first > d.day) {
      auto sum = checked_add(after, later->second);
      if (!sum) return sum.error();
      after = *sum;
      ++later;
    }
    auto balance = checked_add(current, -after);
    if (!balance) return balance.error();
    out.push_back({d.day, d.in, d.out, *balance});
  }
  return out;
}

std::vector<Bucket> every_bucket(int count, const std::map<int, std::pair<Money, Money>>& sums) {
  std::vector<Bucket> out;
  for (int n = 1; n <= count; ++n) {
    auto it = sums.find(n);
    out.push_back({n, it == sums.end() ? Money{} : it->second.first, it == sums.end() ? Money{} : it->second.second});
  }
  return out;
}

}  // namespace tovrel::funds
