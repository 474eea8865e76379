// Report templates are edited by users, so their formulas are outside input to the statement
// engine. The whole input is read as one formula (with and without bare subject codes); lines of
// the form CODE|PARENT|TYPE|RULE also make a template that is compiled and evaluated against
// figures that include the largest amounts Money holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/reports/report_formula.h"
#include "check.h"

using namespace tovrel;
using namespace tovrel::accounting;

namespace {

void check_formula(const Result<Formula>& parsed) {
  if (!parsed) {
    FUZZ_REQUIRE(parsed.error().code == "invalid" && !parsed.error().message.empty(), "a refused formula says why");
    return;
  }
  const auto& f = *parsed;
  FUZZ_REQUIRE(f.root < static_cast<int>(f.nodes.size()), "the root is a node");
  for (std::size_t i = 0; i < f.nodes.size(); ++i)
    for (int child : {f.nodes[i].left, f.nodes[i].right})
      FUZZ_REQUIRE(child < static_cast<int>(i), "a node reads only nodes made before it, so the tree has no loop");
}

// Figures that reach the extremes: the sign and size follow the code, so the fuzzer can pick them.
SubjectFigures figures_of(std::string_view code) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : code) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  static constexpr std::int64_t kPick[] = {0, 1, -1, 100, 12345, -99999, Money::kMaxCents, -Money::kMaxCents, 3, 7};
  auto pick = [&](int shift) { return Money{kPick[(h >> shift) % std::size(kPick)]}; };
  return {pick(0), pick(5), pick(10), pick(15), pick(20), pick(25)};
}

std::vector<std::string_view> split(std::string_view text, char by) {
  std::vector<std::string_view> out;
  for (;;) {
    const auto cut = text.find(by);
    out.push_back(text.substr(0, cut));
    if (cut == std::string_view::npos) return out;
    text.remove_prefix(cut + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_formula(parse_formula(text));
  check_formula(parse_formula(text, Measure::end));

  std::vector<ReportLineDef> lines;
  for (auto row : split(text, '\n')) {
    const auto fields = split(row, '|');
    if (fields.size() != 4 || lines.size() >= 200) continue;
    ReportLineDef line;
    line.code = fields[0];
    line.parent_code = fields[1];
    line.kind = item_kind(fields[2], "");
    line.rule = fields[3];
    lines.push_back(std::move(line));
  }
  if (lines.empty()) return 0;
  auto compiled = compile_report(lines, Measure::net, [](std::string_view code) { return !code.empty() && code[0] != 'X'; });
  if (!compiled) {
    FUZZ_REQUIRE(!compiled.error().message.empty(), "a refused template says why");
    return 0;
  }
  FUZZ_REQUIRE(compiled->order.size() == lines.size(), "every line is evaluated once");
  std::vector<std::size_t> position(lines.size(), lines.size());
  for (std::size_t k = 0; k < compiled->order.size(); ++k) {
    FUZZ_REQUIRE(position[compiled->order[k]] == lines.size(), "no line is evaluated twice");
    position[compiled->order[k]] = k;
  }
  // Only a group adds up its children; other items with children show them beneath and read
  // nothing of theirs.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == ItemKind::group)
      for (auto child : compiled->children[i])
        FUZZ_REQUIRE(position[child] < position[i], "a group comes after its children");

  auto amounts = evaluate_report(*compiled, figures_of);
  if (!amounts) {
    FUZZ_REQUIRE(!amounts.error().message.empty(), "a refused evaluation says why");
    return 0;
  }
  FUZZ_REQUIRE(amounts->size() == lines.size(), "an amount per line");
  for (const auto& amount : *amounts)
    if (amount) FUZZ_REQUIRE(amount->cents <= Money::kMaxCents && amount->cents >= -Money::kMaxCents, "amounts Money holds");
  for (const auto& amount : *amounts)
    if (amount) (void)change_rate(*amount, Money{-Money::kMaxCents});
  return 0;
}
