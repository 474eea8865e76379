#pragma once
// Report formulas: a small grammar of our own, parsed once into a tree and evaluated with exact
// fractions, so a statement line is never built from SQL text nor from a binary float.
//
//   expr    := term (("+" | "-" | "−") term)*
//   term    := unary (("*" | "×" | "/" | "÷") unary)*
//   unary   := ("-" | "−" | "+") unary | primary
//   primary := number | "[" item code "]" | measure "(" subject code ")" | "(" expr ")"
//   measure := BEGIN | END | DEBIT | CREDIT | NET | YTD | YEARBEGIN      (any case)
//
// YTD is the movement from the first period of the statement period's year to its end; YEARBEGIN
// the balance at the start of that year (the previous year's closing).
//
// A direct item holds one measure; there a bare subject code stands for the statement's usual
// measure (END on a balance sheet, NET elsewhere).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "money.h"

namespace tovrel::accounting {

enum class Measure { begin, end, debit, credit, net, ytd, year_begin };

// An exact fraction; amounts are in yuan (cents / 100).
struct Exact {
  __int128 num = 0, den = 1;
};

struct FormulaNode {
  enum class Kind { number, measure, item, negate, add, subtract, multiply, divide } kind = Kind::number;
  Exact number;
  Measure measure = Measure::end;
  std::string code;       // subject code (measure) or item code (item)
  int left = -1, right = -1;
};

struct Formula {
  std::vector<FormulaNode> nodes;
  int root = -1;  // -1: empty formula, no amount
  bool empty() const { return root < 0; }
  std::vector<std::string> item_refs() const;
  std::vector<std::string> subject_refs() const;
};

// Refused (code invalid) with the position (1-based, in characters) of what could not be read.
// bare_code: the measure a bare subject code stands for; nullopt where bare codes are not allowed.
Result<Formula> parse_formula(std::string_view text, std::optional<Measure> bare_code = std::nullopt);

enum class ItemKind { direct, group, expression };
// The kind an item is evaluated as: GROUP data sums the children; FORMULA data, or a FORMULA,
// CUSTOM or CALCULATED formula type, is an expression; anything else takes one measure.
ItemKind item_kind(std::string_view data_type, std::string_view formula_type);

struct ReportLineDef {
  std::string code, name, parent_code, rule;
  ItemKind kind = ItemKind::direct;
};

// The figures of one subject in one statement period, signed on the subject's direction.
struct SubjectFigures {
  Money begin, end, debit, credit, net, ytd, year_begin;
};

// A template ready to evaluate: every formula parsed, every reference checked, items in an order
// where each comes after what it reads.
struct CompiledReport {
  std::vector<ReportLineDef> lines;
  std::vector<Formula> formulas;   // by line
  std::vector<std::size_t> order;  // evaluation order, indexes into lines
  std::vector<std::vector<std::size_t>> children;
  // By line: every subject its figure reads, directly or through the items it reads, by code.
  std::vector<std::vector<std::string>> subjects_read;
};

// Refused (code invalid) naming the item: a parse error (with its position), a direct item with
// more than one measure, an unknown item or subject, a cycle (with its path).
Result<CompiledReport> compile_report(std::span<const ReportLineDef> lines, Measure bare_code,
                                      const std::function<bool(std::string_view)>& subject_known);

// Amount per line (nullopt for a direct item without a formula), rounded to cents half away from
// zero once per line. Refused (code invalid) naming the item on division by zero or an amount
// beyond what Money holds. figures is asked only for subjects the report names.
using FiguresOf = std::function<SubjectFigures(std::string_view subject_code)>;
Result<std::vector<std::optional<Money>>> evaluate_report(const CompiledReport& report, const FiguresOf& figures);

// The change rate as the statement shows it: (amount - comparison) / |comparison| in percent with
// two decimals, "12.50%"; nullopt when the comparison is zero.
std::optional<std::string> change_rate(Money amount, Money comparison);

}  // namespace tovrel::accounting
