/*
 * Parses report-item formulas into a flat node list, orders a template's items so each comes after
 * what it reads, and evaluates them in exact fractions. parse_formula runs a recursive-descent
 * Parser (expr, term, unary, primary) whose nodes point at each other by index in Formula::nodes.
 * compile_report parses every line and checks codes, parents, subjects and item references. It
 * then sorts the lines depth-first into order and gathers the subject codes each line depends on.
 * evaluate_report walks that order in __int128 fractions and rounds each line to cents before
 * later lines read it; overflow, division by zero and bad templates come back as invalid errors
 * naming the item.
 */
#include "accounting/reports/report_formula.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "i18n.h"

namespace tovrel::accounting {

namespace {

// Thrown inside evaluation when a fraction outgrows 128 bits; evaluate_report turns it into a
// refusal naming the item.
struct ExactOverflow {};

__int128 abs128(__int128 v) { return v < 0 ? -v : v; }

// Returns 1 when both inputs are zero, so reduce never divides by zero. gcd(0, 5) is 5, which
// turns 0/5 into 0/1.
__int128 gcd128(__int128 a, __int128 b) {
  a = abs128(a), b = abs128(b);
  while (b != 0) {
    const __int128 t = a % b;
    a = b, b = t;
  }
  return a == 0 ? 1 : a;
}

// Keeps the denominator positive and the fraction in lowest terms: (6, -4) becomes (-6, 4) and
// then (-3, 2).
Exact reduce(__int128 num, __int128 den) {
  if (den < 0) num = -num, den = -den;
  const __int128 g = gcd128(num, den);
  return {num / g, den / g};
}

// The lowest __int128 has no positive counterpart, and fractions are negated and taken absolute all
// the time: it counts as an overflow too, so every numerator and denominator can change sign.
constexpr __int128 kLowest = static_cast<__int128>(static_cast<unsigned __int128>(1) << 127);

// Compiler builtins report wrap-around; a result equal to kLowest is refused as well.
__int128 mul(__int128 a, __int128 b) {
  __int128 out;
  if (__builtin_mul_overflow(a, b, &out) || out == kLowest) throw ExactOverflow{};
  return out;
}
__int128 add(__int128 a, __int128 b) {
  __int128 out;
  if (__builtin_add_overflow(a, b, &out) || out == kLowest) throw ExactOverflow{};
  return out;
}

// Cross-multiplies and then reduces: 1/2 + 1/3 gives (3 + 2)/6.
Exact operator+(Exact a, Exact b) { return reduce(add(mul(a.num, b.den), mul(b.num, a.den)), mul(a.den, b.den)); }
// Needs no overflow check, because checked arithmetic never lets a numerator become kLowest.
Exact operator-(Exact a) { return {-a.num, a.den}; }
Exact operator*(Exact a, Exact b) { return reduce(mul(a.num, b.num), mul(a.den, b.den)); }

// 150 cents becomes 150/100, which reduces to 3/2.
Exact from_money(Money m) { return reduce(m.cents, 100); }

// Cents, half away from zero; nullopt beyond what Money holds.
std::optional<Money> to_money(Exact v) {
  // v.den is positive after reduce. For 1/3, scaled is 100, q is 33 and r is 1, which is below 2,
  // so the result is 33 cents. For 1/200, r equals den - r (100), so it rounds up to 1 cent.
  const __int128 scaled = mul(v.num, 100);
  __int128 q = scaled / v.den;
  const __int128 r = abs128(scaled % v.den);
  if (r >= v.den - r) q += scaled < 0 ? -1 : 1;  // r * 2 would overflow with a denominator near 2^127
  if (abs128(q) > Money::kMaxCents) return std::nullopt;
  return Money{static_cast<std::int64_t>(q)};
}

// ---- parsing ---------------------------------------------------------------------------------

class Parser {
 public:
  // When bare is set, digits at the start of a primary read as a subject code for that measure.
  Parser(std::string_view text, std::optional<Measure> bare) : text_(text), bare_(bare) {}

  Result<Formula> run() {
    skip_blanks();
    // Blank text gives a Formula with no parsed root; callers test this with empty().
    if (at_end()) return std::move(out_);
    auto root = expr();
    if (!root) return root.error();
    skip_blanks();
    // Anything left after a complete expression, such as a second '.' after a number, is refused
    // here.
    if (!at_end()) return fail(tr("多余的内容", "unexpected text"));
    out_.root = *root;
    return std::move(out_);
  }

 private:
  using Kind = FormulaNode::Kind;

  bool at_end() const { return pos_ >= text_.size(); }
  void skip_blanks() {
    while (!at_end() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  // The character position of the byte offset, counting UTF-8 sequences as one.
  std::size_t char_position(std::size_t byte) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < byte && i < text_.size(); ++i)
      if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++n;
    return n + 1;
  }
  // Reports pos_ as it stands, so callers move pos_ back to a token's start first when that start
  // should be shown.
  Error fail(const std::string& what) const {
    return make_error("invalid", tr("公式第 ", "Formula position ") + std::to_string(char_position(pos_)) +
                                     tr(" 个字符处：", ": ") + what);
  }
  // Takes one of the spellings of an operator, ASCII or its typeset form.
  bool take(std::initializer_list<std::string_view> spellings) {
    skip_blanks();
    for (auto s : spellings)
      if (text_.substr(pos_).starts_with(s)) {
        pos_ += s.size();
        return true;
      }
    return false;
  }
  int node(FormulaNode n) {
    out_.nodes.push_back(std::move(n));
    return static_cast<int>(out_.nodes.size()) - 1;
  }
  int binary(Kind kind, int left, int right) {
    FormulaNode n;
    n.kind = kind, n.left = left, n.right = right;
    return node(std::move(n));
  }

  // Left-associative: "1-2-3" builds subtract(subtract(1,2),3).
  Result<int> expr() {
    auto left = term();
    if (!left) return left;
    for (;;) {
      Kind kind;
      if (take({"+"})) kind = Kind::add;
      else if (take({"-", "−"})) kind = Kind::subtract;
      else return left;
      auto right = term();
      if (!right) return right;
      left = binary(kind, *left, *right);
    }
  }

  // Binds tighter than expr: "1+2*3" builds add(1, multiply(2,3)).
  Result<int> term() {
    auto left = unary();
    if (!left) return left;
    for (;;) {
      Kind kind;
      if (take({"*", "×"})) kind = Kind::multiply;
      else if (take({"/", "÷"})) kind = Kind::divide;
      else return left;
      auto right = unary();
      if (!right) return right;
      left = binary(kind, *left, *right);
    }
  }

  Result<int> unary() {
    // Every bracket and every sign passes through unary, so this cap bounds the recursion. Leave
    // lowers the count on every return path.
    if (++depth_ > 200) return fail(tr("括号或负号嵌套过深", "nested too deeply"));
    struct Leave {
      int& d;
      ~Leave() { --d; }
    } leave{depth_};
    if (take({"-", "−"})) {
      auto inner = unary();
      if (!inner) return inner;
      FormulaNode n;
      n.kind = Kind::negate, n.left = *inner;
      return node(std::move(n));
    }
    // A unary plus adds no node.
    if (take({"+"})) return unary();
    return primary();
  }

  Result<int> primary() {
    skip_blanks();
    if (at_end()) return fail(tr("公式不完整", "the formula ends too early"));
    const char c = text_[pos_];
    if (c == '(') {
      ++pos_;
      auto inner = expr();
      if (!inner) return inner;
      if (!take({")"})) return fail(tr("缺少右括号", "missing \")\""));
      // Brackets add no node; the inner expression's index is returned.
      return inner;
    }
    if (c == '[') {
      const std::size_t open = pos_++;
      // An item code runs to the next ']', with blanks trimmed. A '[' inside it is refused.
      const auto close = text_.find(']', pos_);
      if (close == std::string_view::npos) {
        // Moves back so the error points at the '['.
        pos_ = open;
        return fail(tr("缺少 ]", "missing \"]\""));
      }
      std::string code = trim_copy(text_.substr(pos_, close - pos_));
      if (code.empty() || code.find('[') != std::string::npos) return fail(tr("项目编码为空或无效", "empty or invalid item code"));
      pos_ = close + 1;
      FormulaNode n;
      n.kind = Kind::item, n.code = std::move(code);
      return node(std::move(n));
    }
    // Measure names are letters only and case-insensitive: "end(1001)" reads as END.
    if (std::isalpha(static_cast<unsigned char>(c))) {
      const std::size_t start = pos_;
      std::string word;
      while (!at_end() && std::isalpha(static_cast<unsigned char>(text_[pos_])))
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_++])));
      static const std::map<std::string, Measure, std::less<>> measures = {
          {"BEGIN", Measure::begin}, {"END", Measure::end}, {"DEBIT", Measure::debit},
          {"CREDIT", Measure::credit}, {"NET", Measure::net}, {"YTD", Measure::ytd},
          {"YEARBEGIN", Measure::year_begin}};
      auto m = measures.find(word);
      if (m == measures.end()) {
        pos_ = start;
        return fail(tr("未知的取数函数 ", "unknown measure ") + word);
      }
      // take skips blanks, so "END (1001)" parses too.
      if (!take({"("})) return fail(tr("函数后应为 (", "expected \"(\" after ") + word);
      skip_blanks();
      auto code = subject_code();
      if (code.empty()) return fail(tr("应为科目编码", "expected a subject code"));
      if (!take({")"})) return fail(tr("缺少右括号", "missing \")\""));
      FormulaNode n;
      n.kind = Kind::measure, n.measure = m->second, n.code = std::move(code);
      return node(std::move(n));
    }
    // A leading '.' also starts a number, as in ".5".
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      if (bare_) {
        // In a direct item digits are a subject code, never a number.
        FormulaNode n;
        // A direct item "1001" becomes a bare-measure node for subject 1001.
        n.kind = Kind::measure, n.measure = *bare_, n.code = subject_code();
        if (n.code.empty()) return fail(tr("应为科目编码", "expected a subject code"));
        return node(std::move(n));
      }
      return number();
    }
    return fail(tr("无法识别的字符", "unexpected character"));
  }

  std::string subject_code() {
    std::string code;
    while (!at_end() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.' || text_[pos_] == '_'))
      code += text_[pos_++];
    return code;
  }

  // Reads digits with at most one point as num/den: "12.50" is 1250/100, which reduces to 25/2.
  Result<int> number() {
    const std::size_t start = pos_;
    __int128 num = 0, den = 1;
    bool digits = false, point = false;
    while (!at_end()) {
      const char c = text_[pos_];
      if (std::isdigit(static_cast<unsigned char>(c))) {
        digits = true;
        // Checked before each digit, so num * 10 + 9 and den * 10 stay far inside 128 bits.
        if (num > (__int128{1} << 100) || den > (__int128{1} << 60)) {
          pos_ = start;
          return fail(tr("数字过长", "number too long"));
        }
        num = num * 10 + (c - '0');
        if (point) den *= 10;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        break;
      }
      ++pos_;
    }
    // A lone "." has no digits.
    if (!digits) {
      pos_ = start;
      return fail(tr("无效的数字", "invalid number"));
    }
    FormulaNode n;
    n.kind = Kind::number, n.number = reduce(num, den);
    return node(std::move(n));
  }

  static std::string trim_copy(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
  }

  std::string_view text_;
  std::optional<Measure> bare_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  Formula out_;
};

std::string item_label(const ReportLineDef& line) {
  return tr("报表项目 ", "Report item ") + line.code + (line.name.empty() ? "" : "（" + line.name + "）");
}

Error about(const ReportLineDef& line, const std::string& why) {
  return make_error("invalid", item_label(line) + tr("：", ": ") + why);
}

struct DivideByZero {};

// Recurses through node indexes. An item code not yet in `items`, because it is unknown or has no
// amount, reads as a default Exact.
Exact eval_node(const Formula& f, int at, const std::map<std::string, Exact, std::less<>>& items,
                const FiguresOf& figures) {
  using Kind = FormulaNode::Kind;
  const FormulaNode& n = f.nodes[static_cast<std::size_t>(at)];
  switch (n.kind) {
    case Kind::number: return n.number;
    case Kind::item: {
      auto it = items.find(n.code);
      return it == items.end() ? Exact{} : it->second;
    }
    case Kind::measure: {
      // figures is called once per measure node, and the measure then picks one field.
      const SubjectFigures s = figures(n.code);
      switch (n.measure) {
        case Measure::begin: return from_money(s.begin);
        case Measure::end: return from_money(s.end);
        case Measure::debit: return from_money(s.debit);
        case Measure::credit: return from_money(s.credit);
        case Measure::net: return from_money(s.net);
        case Measure::ytd: return from_money(s.ytd);
        case Measure::year_begin: return from_money(s.year_begin);
      }
      return {};
    }
    case Kind::negate: return -eval_node(f, n.left, items, figures);
    case Kind::add: return eval_node(f, n.left, items, figures) + eval_node(f, n.right, items, figures);
    // Subtraction is addition of the negation.
    case Kind::subtract: return eval_node(f, n.left, items, figures) + -eval_node(f, n.right, items, figures);
    case Kind::multiply: return eval_node(f, n.left, items, figures) * eval_node(f, n.right, items, figures);
    case Kind::divide: {
      const Exact left = eval_node(f, n.left, items, figures), right = eval_node(f, n.right, items, figures);
      // Divides by multiplying by the reciprocal. A negative divisor gives a negative denominator,
      // which reduce moves to the numerator: 1 / (-1/2) gives (2, -1), then (-2, 1).
      if (right.num == 0) throw DivideByZero{};
      return left * Exact{right.den, right.num};
    }
  }
  return {};
}

}  // namespace

// In node order, with duplicates kept.
std::vector<std::string> Formula::item_refs() const {
  std::vector<std::string> out;
  for (const auto& n : nodes)
    if (n.kind == FormulaNode::Kind::item) out.push_back(n.code);
  return out;
}

std::vector<std::string> Formula::subject_refs() const {
  std::vector<std::string> out;
  for (const auto& n : nodes)
    if (n.kind == FormulaNode::Kind::measure) out.push_back(n.code);
  return out;
}

Result<Formula> parse_formula(std::string_view text, std::optional<Measure> bare_code) {
  // The length is capped in bytes before any parsing.
  if (text.size() > 4000) return make_error("invalid", tr("公式过长", "The formula is too long"));
  return Parser(text, bare_code).run();
}

// GROUP wins over any formula type.
ItemKind item_kind(std::string_view data_type, std::string_view formula_type) {
  if (data_type == "GROUP") return ItemKind::group;
  if (data_type == "FORMULA" || formula_type == "FORMULA" || formula_type == "CUSTOM" || formula_type == "CALCULATED")
    return ItemKind::expression;
  return ItemKind::direct;
}

Result<CompiledReport> compile_report(std::span<const ReportLineDef> lines, Measure bare_code,
                                      const std::function<bool(std::string_view)>& subject_known) {
  CompiledReport out;
  out.lines.assign(lines.begin(), lines.end());
  out.children.resize(lines.size());
  std::map<std::string, std::size_t, std::less<>> by_code;
  // A repeated code is reported at its second line.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!by_code.emplace(lines[i].code, i).second)
      return about(lines[i], tr("项目编码重复", "the item code is used twice"));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].parent_code.empty()) continue;
    auto p = by_code.find(lines[i].parent_code);
    if (p == by_code.end())
      return about(lines[i], tr("父级项目 ", "the parent item ") + lines[i].parent_code + tr(" 不存在", " does not exist"));
    out.children[p->second].push_back(i);
  }

  // What each line reads, to order them.
  std::vector<std::vector<std::size_t>> reads(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    Formula f;
    if (line.kind != ItemKind::group) {
      // Only direct items read bare digits as subject codes; expression items read them as
      // numbers.
      auto parsed = parse_formula(line.rule, line.kind == ItemKind::direct ? std::optional{bare_code} : std::nullopt);
      if (!parsed) return about(line, parsed.error().message);
      f = std::move(*parsed);
      // A non-empty direct item must be one measure at the root: "1001" and "END(1001)" pass,
      // "1001+1002" does not.
      if (line.kind == ItemKind::direct && !f.empty() && f.nodes[static_cast<std::size_t>(f.root)].kind != FormulaNode::Kind::measure)
        return about(line, tr("直接取值只能是一个科目取数，如 END(1001)；多个科目请用公式计算",
                              "a direct value takes one subject measure, such as END(1001); use a formula for more"));
    }
    for (const auto& code : f.subject_refs())
      if (!subject_known(code))
        return about(line, tr("会计科目 ", "the subject ") + code + tr(" 不存在", " does not exist"));
    // A group reads its children; any other line reads the items it references.
    if (line.kind == ItemKind::group) {
      reads[i] = out.children[i];
    } else {
      for (const auto& code : f.item_refs()) {
        auto it = by_code.find(code);
        if (it == by_code.end())
          return about(line, tr("引用的项目 [", "the referenced item [") + code + tr("] 不存在", "] does not exist"));
        reads[i].push_back(it->second);
      }
    }
    out.formulas.push_back(std::move(f));
  }

  // Depth-first, keeping the path so a cycle can be shown as it runs. The path is an explicit stack:
  // a template whose items read each other in a long chain would otherwise exhaust the thread's.
  enum : char { unseen, open, done };
  // open marks lines on the current path, and done marks lines already placed in order.
  std::vector<char> state(lines.size(), unseen);
  struct Step {
    std::size_t line, next_read;
  };
  std::vector<Step> path;
  for (std::size_t start = 0; start < lines.size(); ++start) {
    if (state[start] != unseen) continue;
    state[start] = open;
    path.push_back({start, 0});
    while (!path.empty()) {
      Step& step = path.back();
      // Post-order: a line is placed only after every line it reads, so order evaluates
      // dependencies first.
      if (step.next_read == reads[step.line].size()) {
        state[step.line] = done;
        out.order.push_back(step.line);
        path.pop_back();
        continue;
      }
      const std::size_t i = reads[step.line][step.next_read++];
      if (state[i] == done) continue;
      // Reaching an open line closes a cycle. If A reads B and B reads A, the message shows "A → B
      // → A".
      if (state[i] == open) {
        std::string loop;
        auto from = std::find_if(path.begin(), path.end(), [&](const Step& s) { return s.line == i; });
        for (auto it = from; it != path.end(); ++it) loop += lines[it->line].code + " → ";
        loop += lines[i].code;
        return about(lines[i], tr("循环引用：", "circular reference: ") + loop);
      }
      state[i] = open;
      path.push_back({i, 0});
    }
  }

  // In evaluation order, every line's readings are complete before a line that reads it.
  out.subjects_read.resize(lines.size());
  // Each line gets its own subject codes plus those of every line it reads, deduplicated and
  // sorted by the set.
  for (auto i : out.order) {
    std::set<std::string> codes;
    for (const auto& code : out.formulas[i].subject_refs()) codes.insert(code);
    for (auto next : reads[i]) codes.insert(out.subjects_read[next].begin(), out.subjects_read[next].end());
    out.subjects_read[i].assign(codes.begin(), codes.end());
  }
  return out;
}

Result<std::vector<std::optional<Money>>> evaluate_report(const CompiledReport& report, const FiguresOf& figures) {
  // Lines without a value stay nullopt.
  std::vector<std::optional<Money>> amounts(report.lines.size());
  std::map<std::string, Exact, std::less<>> done;
  for (auto i : report.order) {
    const auto& line = report.lines[i];
    try {
      std::optional<Exact> value;
      if (line.kind == ItemKind::group) {
        Exact sum;
        for (auto child : report.children[i])
          if (amounts[child]) sum = sum + from_money(*amounts[child]);
        value = sum;
      } else if (!report.formulas[i].empty()) {
        value = eval_node(report.formulas[i], report.formulas[i].root, done, figures);
      }
      // An item with an empty formula gets no amount and no entry in done.
      if (!value) continue;
      auto cents = to_money(*value);
      if (!cents) return about(line, tr("金额超出可记录的范围", "the amount is larger than the books can hold"));
      amounts[i] = *cents;
      // Lines read each other's rounded amounts, so a total is the sum of the lines as shown.
      done[line.code] = from_money(*cents);
    } catch (const DivideByZero&) {
      return about(line, tr("除数为零", "division by zero"));
    } catch (const ExactOverflow&) {
      return about(line, tr("金额超出可记录的范围", "the amount is larger than the books can hold"));
    } catch (const MoneyOverflow&) {
      return about(line, tr("金额超出可记录的范围", "the amount is larger than the books can hold"));
    }
  }
  return amounts;
}

std::optional<std::string> change_rate(Money amount, Money comparison) {
  // No rate when the comparison is zero.
  if (comparison.cents == 0) return std::nullopt;
  // Hundredths of a percent, half away from zero.
  const __int128 change = static_cast<__int128>(amount.cents) - comparison.cents;
  // 128 bits, because int64 cents times 10000 can overflow. Amount 150.00 against 200.00 gives
  // -50000000 / 20000 = -2500, which prints "-25.00%".
  const __int128 scaled = change * 10000;
  // Dividing by the absolute comparison gives the change's own sign.
  const __int128 base = abs128(comparison.cents);
  __int128 q = scaled / base;
  if (abs128(scaled % base) * 2 >= base) q += scaled < 0 ? -1 : 1;
  const bool negative = q < 0;
  const __int128 a = abs128(q);
  std::string whole;
  // Digits are built by hand, since std::to_string has no __int128 overload.
  __int128 w = a / 100;
  do {
    whole.insert(whole.begin(), static_cast<char>('0' + static_cast<int>(w % 10)));
    w /= 10;
  } while (w > 0);
  const int frac = static_cast<int>(a % 100);
  return (negative ? "-" : "") + whole + "." + (frac < 10 ? "0" : "") + std::to_string(frac) + "%";
}

}  // namespace tovrel::accounting
