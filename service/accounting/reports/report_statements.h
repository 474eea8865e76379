#pragma once
// Statements: a template's items evaluated over the books of one period (and a comparison
// period), every subject figure read through the books engine (ledgers/ledger_books.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/reports/report_rules.h"
#include "db/db.h"
#include "money.h"

namespace tovrel::accounting {

struct StatementLine {
  ReportItem item;
  std::optional<Money> amount, comparison;  // in cents, unscaled; nullopt: the line has no amount
  std::vector<std::string> subject_codes;    // the subjects its figure is read from, for the ledger behind it
  bool heading = false;                      // a group whose sum another line shows as its total
};

// What the comparison column holds: another period's statement (the previous month, the same month
// last year), the year to date up to the statement's period (本年累计), or the balances the year
// opened with (年初余额).
enum class Comparison { period, year_to_date, year_opening };

struct Statement {
  ReportTemplate header;
  std::string period;
  std::optional<std::string> compare_period;  // with Comparison::period only
  Comparison comparison = Comparison::period;
  std::vector<StatementLine> lines;  // enabled items in line order; zero lines left off where the item says so
};

// Refused (not_found) for an unknown template or period, (invalid) for a period code that is not
// YYYYMM or a template the formula engine refuses (naming the item).
Result<Statement> generate_statement(db::Sql& sql, std::int64_t org_id, std::string_view template_code,
                                     std::string_view period, std::optional<std::string_view> compare_period,
                                     Comparison comparison = Comparison::period);

// Every formula parsed and every reference known; with a period, also evaluated over it, and a
// balance sheet must tie (total assets = total liabilities and equity), else refused saying by how
// much it is off.
Result<void> validate_template(db::Sql& sql, std::int64_t org_id, std::string_view template_code,
                               std::optional<std::string_view> period);

}  // namespace tovrel::accounting
