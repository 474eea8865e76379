/*
 * Turns a report template into a statement for one period. load finds the template by trimmed
 * code, reads its items and the chart of accounts, and compiles the formulas, refusing subject
 * codes the chart lacks. amounts_for reads the books over a range of periods, removes carried-over
 * amounts from movements, and evaluates every line. generate_statement pairs each active item with
 * its amount and an optional comparison, and marks section headings. validate_template compiles
 * the template and, for a balance sheet with a period, checks that the two totals agree.
 */
#include "accounting/reports/report_statements.h"

#include <cctype>
#include <map>
#include <set>

#include "accounting/closing/profit_and_loss_transfer.h"
#include "accounting/ledgers/ledger_books.h"
#include "accounting/reports/report_formula.h"
#include "accounting/reports/report_repository.h"
#include "accounting/reports/standard_reports.h"
#include "accounting/setup/period_rules.h"
#include "accounting/setup/subject_repository.h"
#include "i18n.h"

namespace tovrel::accounting {

namespace {

// Each char is cast to unsigned char before std::isspace, because std::isspace is undefined for
// negative values other than EOF.
std::string trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

// items, report.lines and the amount vectors evaluate_report returns share one index, because
// line_defs keeps the item order.
struct Loaded {
  ReportTemplate header;
  std::vector<ReportItem> items;
  CompiledReport report;
};

Result<Loaded> load(db::Sql& sql, std::int64_t org_id, std::string_view template_code) {
  ReportRepository repo(sql);
  // Surrounding blanks are dropped, so " BS01 " finds the template stored as "BS01".
  const std::string code = trimmed(template_code);
  auto found = repo.find_template_by_code(org_id, code);
  if (!found) return found.error();
  if (!*found) return make_error("not_found", tr("报表模板 ", "Report template ") + code + tr(" 不存在", " does not exist"));
  auto items = repo.items(org_id, (*found)->id);
  if (!items) return items.error();
  auto chart = SubjectRepository(sql).list(org_id);
  if (!chart) return chart.error();
  std::set<std::string, std::less<>> codes;
  for (const auto& s : *chart) codes.insert(s.code);
  const auto defs = line_defs(*items);
  // Subject references are checked against the chart here, so a line naming an unknown code fails
  // at load, before any figures are read.
  auto compiled = compile_report(defs, bare_measure((*found)->type),
                                 [&](std::string_view c) { return codes.contains(c); });
  if (!compiled) return compiled.error();
  return Loaded{**found, std::move(*items), std::move(*compiled)};
}

Result<void> check_period_code(std::string_view period) {
  if (!parse_period_code(period))
    return make_error("invalid", tr("报表期间应为 YYYYMM：", "The report period must be YYYYMM: ") + std::string(period));
  return {};
}

// The amounts of every line over one period, seen as `view` asks, each subject's figures read once
// through the books engine.
Result<std::vector<std::optional<Money>>> amounts_for(db::Sql& sql, std::int64_t org_id, const Loaded& loaded,
                                                      std::string_view period, Comparison view = Comparison::period) {
  if (auto ok = check_period_code(period); !ok) return ok.error();
  auto books = load_books(sql, org_id);
  if (!books) return books.error();
  auto at = books->period_index(period);
  if (!at) return make_error("not_found", tr("会计期间 ", "Accounting period ") + std::string(period) + tr(" 不存在", " does not exist"));
  const std::size_t year_first = year_starts(books->periods)[*at];
  // With the period at index 5 and its year starting at index 3, the period view reads 5..5,
  // year_opening reads 3..3, and any other view reads 3..5.
  const std::size_t from = view == Comparison::period ? *at : year_first;
  const std::size_t to = view == Comparison::year_opening ? year_first : *at;
  auto balances = balances_over(books->grid, from, to, year_first);
  if (!balances) return balances.error();
  // The year's openings are read separately, so year_begin does not depend on the range the view
  // asks for. (*year)[i] is paired by index with (*balances)[i].
  auto year = balances_over(books->grid, year_first, year_first, year_first);
  if (!year) return year.error();
  // Movements leave out the carry-over to 本年利润, or the income statement would show no profit once
  // it is made; balances keep it.
  auto carried = carried_over(sql, org_id, period);
  if (!carried) return carried.error();
  std::map<std::string, SubjectFigures, std::less<>> figures;
  try {
    for (std::size_t i = 0; i < balances->size(); ++i) {
      auto b = (*balances)[i];
      if (auto c = carried->find(b.subject.code); c != carried->end()) {
        // The period view removes that period's carried amounts, and other views remove the
        // year's, matching a range that starts at the year's first period. The year totals always
        // lose the year's carried amounts.
        b.debit -= view == Comparison::period ? c->second.debit : c->second.year_debit;
        b.credit -= view == Comparison::period ? c->second.credit : c->second.year_credit;
        b.year_debit -= c->second.year_debit;
        b.year_credit -= c->second.year_credit;
      }
      SubjectFigures f{b.opening, b.closing, b.debit, b.credit, signed_balance(b.subject.direction, {b.debit, b.credit}),
                       signed_balance(b.subject.direction, {b.year_debit, b.year_credit}), (*year)[i].opening};
      // The balance sheet as it stood when the year opened: every balance is the year's opening and
      // nothing has moved yet.
      if (view == Comparison::year_opening) f = {f.year_begin, f.year_begin, {}, {}, {}, {}, f.year_begin};
      figures.emplace(b.subject.code, f);
    }
    // A code with no figures from the books evaluates as a default SubjectFigures.
    return evaluate_report(loaded.report, [&](std::string_view code) {
      auto it = figures.find(code);
      return it == figures.end() ? SubjectFigures{} : it->second;
    });
  } catch (const MoneyOverflow&) {
    return make_error("invalid", tr("科目金额超出可记录的范围", "A subject's figure is larger than the books can hold"));
  }
}

std::string amount_text(Money m) { return m.to_string(); }

}  // namespace

// compare_period counts only with the plain period view. Any other comparison computes the second
// column from the same period using that view, and compare_period is then neither used nor
// recorded.
Result<Statement> generate_statement(db::Sql& sql, std::int64_t org_id, std::string_view template_code,
                                     std::string_view period, std::optional<std::string_view> compare_period,
                                     Comparison comparison) {
  auto loaded = load(sql, org_id, template_code);
  if (!loaded) return loaded.error();
  auto amounts = amounts_for(sql, org_id, *loaded, period);
  if (!amounts) return amounts.error();
  std::optional<std::vector<std::optional<Money>>> compared;
  if (comparison != Comparison::period) {
    auto other = amounts_for(sql, org_id, *loaded, period, comparison);
    if (!other) return other.error();
    compared = std::move(*other);
  } else if (compare_period) {
    auto other = amounts_for(sql, org_id, *loaded, *compare_period);
    if (!other) return other.error();
    compared = std::move(*other);
  }
  Statement out;
  out.header = loaded->header;
  out.period = std::string(period);
  out.comparison = comparison;
  if (comparison == Comparison::period && compare_period) out.compare_period = std::string(*compare_period);
  // A section heading whose sum another line already shows (流动资产 beside 流动资产合计) is marked,
  // so the page prints it without an amount of its own, as the printed forms have it.
  std::set<std::string, std::less<>> totalled;
  // Collects every line that some formula refers to, so a group line summed elsewhere can be
  // recognised.
  for (const auto& f : loaded->report.formulas)
    for (const auto& ref : f.item_refs()) totalled.insert(ref);
  for (std::size_t i = 0; i < loaded->items.size(); ++i) {
    const auto& item = loaded->items[i];
    // Inactive items are dropped only at this point. They were still evaluated, so formulas that
    // refer to them still got their amounts.
    if (item.status != 1) continue;
    StatementLine line{item, (*amounts)[i], compared ? (*compared)[i] : std::nullopt, loaded->report.subjects_read[i]};
    // So is a top-level line without a formula over lines of its own (流动资产：), as the standards'
    // formats write their section headings.
    const auto kind = loaded->report.lines[i].kind;
    line.heading = (kind == ItemKind::group && totalled.contains(trimmed(item.code))) ||
                   (kind == ItemKind::direct && loaded->report.formulas[i].empty() && item.parent_code.empty() &&
                    !loaded->report.children[i].empty());
    // A missing amount counts as zero here, so a line whose two columns are both absent also
    // counts as zero.
    const bool zero = line.amount.value_or(Money{}).cents == 0 && line.comparison.value_or(Money{}).cents == 0;
    // A heading without a formula is shown whatever it holds; only lines with figures can be hidden as zero.
    if (zero && !item.is_show_zero && (line.amount || line.comparison)) continue;
    out.lines.push_back(std::move(line));
  }
  return out;
}

// Without a period, a successful load, where every reference resolves, is the whole check. With a
// period, the amounts are also computed, so evaluation errors surface too, and only a balance
// sheet is then compared.
Result<void> validate_template(db::Sql& sql, std::int64_t org_id, std::string_view template_code,
                               std::optional<std::string_view> period) {
  auto loaded = load(sql, org_id, template_code);
  if (!loaded) return loaded.error();
  if (!period) return {};
  auto amounts = amounts_for(sql, org_id, *loaded, *period);
  if (!amounts) return amounts.error();
  if (loaded->header.type != "BALANCE_SHEET") return {};
  std::optional<Money> assets, claims;
  for (std::size_t i = 0; i < loaded->items.size(); ++i) {
    // A missing amount counts as zero; if a code appears on two items, the later item's amount
    // wins.
    if (loaded->items[i].code == kAssetsTotalCode) assets = (*amounts)[i].value_or(Money{});
    if (loaded->items[i].code == kLiabilitiesEquityTotalCode) claims = (*amounts)[i].value_or(Money{});
  }
  if (!assets || !claims)
    return make_error("invalid", tr("资产负债表需要项目 ", "A balance sheet needs the items ") + std::string(kAssetsTotalCode) +
                                     tr("（资产总计）和 ", " (total assets) and ") + std::string(kLiabilitiesEquityTotalCode) +
                                     tr("（负债和所有者权益总计）才能校验是否平衡",
                                        " (total liabilities and equity) to check that it ties"));
  // The difference is computed only when the totals differ. If that subtraction overflows, the
  // mismatch is still reported, just without figures.
  if (*assets != *claims) {
    Money off;
    try {
      off = *assets - *claims;
    } catch (const MoneyOverflow&) {
      return make_error("invalid", tr("资产负债表不平", "The balance sheet does not tie"));
    }
    return make_error("invalid", tr("资产负债表不平：资产总计 ", "The balance sheet does not tie: total assets ") +
                                     amount_text(*assets) + tr("，负债和所有者权益总计 ", ", total liabilities and equity ") +
                                     amount_text(*claims) + tr("，相差 ", ", off by ") + amount_text(off));
  }
  return {};
}

}  // namespace tovrel::accounting
