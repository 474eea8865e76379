#include "settlement/day_figures.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <tuple>
#include <set>
#include <unordered_map>
#include <variant>
#include <vector>

#include "clock.h"
#include "date.h"
#include "db/concurrency.h"
#include "errors.h"
#include "i18n.h"
#include "rates/rate_repository.h"
#include "rates/rate_rules.h"
#include "settlement/day_converter.h"
#include "settlement/ledgers/ledger_repository.h"
#include "settlement/listing_costs.h"
#include "settlement/order_figures.h"
#include "stock/cost_book.h"

namespace tovrel::settlement {

namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

constexpr const char* kFigureColumns =
    "day, currency_code, shop_id, marketplace_code, msku, orders, units, principal_cents, commission_cents, fba_cents,"
    " advertising_cents, refund_cents, other_cents, transfer_cents, cost_cents, missing_currency, principal_in_cents,"
    " commission_in_cents, fba_in_cents, advertising_in_cents, refund_in_cents, other_in_cents, transfer_in_cents";
constexpr std::size_t kFigureWidth = 23;
constexpr const char* kGainColumns =
    "principal_in_cents, commission_in_cents, fba_in_cents, advertising_in_cents, refund_in_cents, other_in_cents, transfer_in_cents";

DayFigure figure_of(const db::Row& r) {
  DayFigure f{r.text(0), r.text(1), r.integer(2), r.text(3), r.text(4), {}, r.text(15)};
  f.figures.orders = r.integer(5);
  f.figures.units = r.integer(6);
  for (std::size_t i = 0; i < kBucketCount; ++i) {
    f.figures.sums.cents[i] = r.integer(7 + i);
    f.figures.sums.gains[i] = r.integer(16 + i);
  }
  f.figures.cost_of_goods = Money{r.integer(14)};
  return f;
}

std::string key_of(const std::string& day, const std::string& currency, std::int64_t shop_id, const std::string& marketplace,
                   const std::string& msku) {
  return day + '\x1f' + currency + '\x1f' + std::to_string(shop_id) + '\x1f' + marketplace + '\x1f' + msku;
}

bool same(const DayFigure& a, const DayFigure& b) {
  return a.figures.sums.cents == b.figures.sums.cents && a.figures.sums.gains == b.figures.sums.gains &&
         a.figures.cost_of_goods == b.figures.cost_of_goods &&
         a.figures.orders == b.figures.orders && a.figures.units == b.figures.units && a.missing_currency == b.missing_currency;
}

// 64-bit FNV-1a over what the figures are built from, so a changed cost or local SKU is noticed
// even when counts and ids stay the same.
struct Fingerprint {
  std::uint64_t h = 1469598103934665603ull;
  void add(std::string_view s) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    h = (h ^ 0x1f) * 1099511628211ull;
  }
};

// Names what the day figures are built from: the settlements and the rates (official and the
// company's own) in `main`, the listings and the products' costs in `listings`.
struct Versions {
  std::string main, listings;
};

Result<Versions> figures_version(db::Sql& sql, std::int64_t org_id) {
  auto row = sql.query_one(
      "SELECT (SELECT COUNT(*) FROM amazon_settlements WHERE org_id = ?), (SELECT COALESCE(MAX(id), 0) FROM amazon_settlements"
      " WHERE org_id = ?), (SELECT COUNT(*) FROM exchange_rates WHERE org_id = ?), (SELECT COALESCE(SUM(official_micros), 0)"
      " FROM exchange_rates WHERE org_id = ?), (SELECT COALESCE(SUM(own_micros), 0) FROM exchange_rates WHERE org_id = ?),"
      " (SELECT COALESCE(MAX(COALESCE(own_at, official_at, created_at)), 0) FROM exchange_rates WHERE org_id = ?),"
      " (SELECT COALESCE(MAX(official_at), 0) FROM exchange_rates WHERE org_id = ?),"
      " (SELECT COALESCE(MAX(own_at), 0) FROM exchange_rates WHERE org_id = ?),"
      " (SELECT COALESCE(MAX(serial), 0) FROM settlement_inputs_serial WHERE org_id = ?)",
      org_id, org_id, org_id, org_id, org_id, org_id, org_id, org_id, org_id);
  if (!row) return row.error();
  Versions v;
  for (std::size_t i = 0; i < 9; ++i) v.main += (i ? "." : "") + std::to_string((*row)->integer(i));
  Fingerprint costs;
  auto read = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        for (std::size_t i = 0; i < 6; ++i) costs.add(r.is_null(i) ? std::string("\x1e") : r.text(i));
        return {};
      },
      "SELECT l.shop_id, l.marketplace_code, l.platform_sku, l.local_sku, p.unit_cost_cents, p.currency_code FROM listings l"
      " LEFT JOIN products p ON p.org_id = l.org_id AND p.sku = l.local_sku WHERE l.org_id = ? ORDER BY l.id",
      org_id);
  if (!read) return read.error();
  // The stock costing moves costs too: a batch, adjustment or change of method rebuilds the figures.
  auto stock_costs = stock::cost_book_version(sql, org_id);
  if (!stock_costs) return stock_costs.error();
  v.listings = std::to_string(costs.h) + "/" + *stock_costs;
  return v;
}

// The first day on which a SKU's unit cost differs between two cost books, "" when none does.
std::string first_changed_cost_day(const stock::CostBook& before, const stock::CostBook& after) {
  std::string first;
  auto note = [&](const std::string& day) {
    if (first.empty() || day < first) first = day;
  };
  auto compare = [&](const std::vector<stock::CostStep>& a, const std::vector<stock::CostStep>& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i].day == b[i].day && a[i].unit_cents == b[i].unit_cents) ++i;
    if (i < a.size() && i < b.size()) note(std::min(a[i].day, b[i].day));
    else if (i < a.size()) note(a[i].day);
    else if (i < b.size()) note(b[i].day);
  };
  static const std::vector<stock::CostStep> none;
  for (const auto& [sku, steps] : before.steps) {
    auto it = after.steps.find(sku);
    compare(steps, it == after.steps.end() ? none : it->second);
  }
  for (const auto& [sku, steps] : after.steps)
    if (!before.steps.count(sku)) compare(none, steps);
  return first;
}

// The cost books figures were last built with, by company and listings version: a sale that moves
// later costs then rebuilds only the days from the first changed one. Lost on restart, when the next
// change rebuilds the whole book once.
class BuiltBooks {
 public:
  std::shared_ptr<const stock::CostBook> find(std::int64_t org_id, const std::string& version) {
    std::lock_guard lock(guard_);
    for (const auto& [org, v, book] : kept_)
      if (org == org_id && v == version) return book;
    return nullptr;
  }
  void keep(std::int64_t org_id, const std::string& version, std::shared_ptr<const stock::CostBook> book) {
    std::lock_guard lock(guard_);
    for (const auto& [org, v, b] : kept_)
      if (org == org_id && v == version) return;
    kept_.emplace_back(org_id, version, std::move(book));
    // A few per company cover each currency kept; older ones only cost a whole rebuild.
    if (kept_.size() > 16) kept_.erase(kept_.begin());
  }

 private:
  std::mutex guard_;
  std::vector<std::tuple<std::int64_t, std::string, std::shared_ptr<const stock::CostBook>>> kept_;
};

BuiltBooks& built_books() {
  static BuiltBooks books;
  return books;
}

// Compares today's rates with those the figures were last worked out with, marks the days each
// changed rate serves as dirty for every currency figures are kept in, and keeps today's rates.
// A rate serves its own day and the kMaxRateAgeDays after it (rates::convert's look-back).
Result<void> mark_changed_rates(db::Sql& tx, std::int64_t org_id) {
  std::map<std::pair<std::string, std::string>, std::int64_t> now, kept;
  auto read_now = tx.each_row(
      [&](const db::Row& r) -> Result<void> {
        if (!r.is_null(2)) now[{r.text(0), r.text(1)}] = r.integer(2);
        return {};
      },
      "SELECT currency_code, rate_day, COALESCE(own_micros, official_micros) FROM exchange_rates WHERE org_id = ?", org_id);
  if (!read_now) return read_now;
  auto read_kept = tx.each_row(
      [&](const db::Row& r) -> Result<void> {
        kept[{r.text(0), r.text(1)}] = r.integer(2);
        return {};
      },
      "SELECT currency_code, rate_day, micros FROM settlement_figure_rates WHERE org_id = ?", org_id);
  if (!read_kept) return read_kept;
  std::set<std::string> days;
  auto changed = [&](const std::pair<std::string, std::string>& key) -> Result<void> {
    auto first = Date::parse(key.second);
    if (!first) return {};
    for (int d = 0; d <= rates::kMaxRateAgeDays; ++d) days.insert(add_days(*first, d).to_string());
    auto it = now.find(key);
    auto written = it == now.end()
                       ? tx.execute("DELETE FROM settlement_figure_rates WHERE org_id = ? AND currency_code = ? AND rate_day = ?", org_id,
                                    key.first, key.second)
                       : tx.execute("INSERT INTO settlement_figure_rates (org_id, currency_code, rate_day, micros) VALUES (?, ?, ?, ?)"
                                    " ON CONFLICT (org_id, currency_code, rate_day) DO UPDATE SET micros = excluded.micros",
                                    org_id, key.first, key.second, it->second);
    if (!written) return written.error();
    return {};
  };
  for (const auto& [key, micros] : now)
    if (auto k = kept.find(key); k == kept.end() || k->second != micros)
      if (auto ok = changed(key); !ok) return ok;
  for (const auto& [key, micros] : kept)
    if (!now.contains(key))
      if (auto ok = changed(key); !ok) return ok;
  for (const auto& day : days) {
    auto marked = tx.execute(
        "INSERT INTO settlement_figure_dirty (org_id, target_currency, day) SELECT org_id, target_currency, CAST(? AS TEXT)"
        " FROM settlement_figure_versions WHERE org_id = ? ON CONFLICT (org_id, target_currency, day) DO NOTHING",
        day, org_id);
    if (!marked) return marked.error();
  }
  return {};
}

}  // namespace

Result<DayFigure> convert_day_sum(const DaySum& sum, const std::optional<UnitCost>& cost, const std::string& target,
                                  const RateOf& rate) {
  DayFigure out{sum.day, sum.currency, sum.shop_id, sum.marketplace, sum.msku, {}, {}};
  out.figures.orders = sum.orders;
  out.figures.units = sum.units;
  // Both rates of a conversion, or the currency that has none (the target's own counts too).
  struct Pair {
    rates::Rate from, to;
  };
  auto rates_for = [&](const std::string& currency) -> Result<std::variant<Pair, std::string>> {
    const std::string from = upper(currency.empty() ? std::string(rates::kBookCurrency) : currency), to = upper(target);
    if (from == to) return std::variant<Pair, std::string>{Pair{rates::Rate::one(), rates::Rate::one()}};
    Pair p;
    for (auto [code, slot] : {std::pair{&from, &p.from}, std::pair{&to, &p.to}}) {
      if (*code == rates::kBookCurrency) {
        *slot = rates::Rate::one();
        continue;
      }
      auto micros = rate(*code, sum.day);
      if (!micros) return micros.error();
      if (!*micros) return std::variant<Pair, std::string>{*code};
      *slot = rates::Rate{**micros};
    }
    return std::variant<Pair, std::string>{p};
  };

  auto own = rates_for(sum.currency);
  if (!own) return own.error();
  if (auto* missing = std::get_if<std::string>(&*own)) {
    out.missing_currency = *missing;
    return out;  // nothing of the row converts: its money is left out and named
  }
  const Pair money = std::get<Pair>(*own);
  // A bucket's net and its income are each converted on their own, so both read what the day's
  // rate makes of them; its expense is what lies between.
  for (auto [from, to] : {std::pair{&sum.sums.cents, &out.figures.sums.cents}, std::pair{&sum.sums.gains, &out.figures.sums.gains}})
    for (std::size_t i = 0; i < kBucketCount; ++i) {
      if ((*from)[i] == 0) continue;
      auto converted = rates::convert_amount(Money{(*from)[i]}, money.from, money.to);
      if (!converted) return converted.error();
      (*to)[i] = converted->cents;
    }
  if (cost && cost->cents != 0 && sum.units != 0) {
    auto pair = rates_for(cost->currency);
    if (!pair) return pair.error();
    if (auto* missing = std::get_if<std::string>(&*pair)) {
      out.missing_currency = *missing;
      return out;
    }
    const Pair c = std::get<Pair>(*pair);
    auto unit = rates::convert_amount(Money{cost->cents}, c.from, c.to);
    if (!unit) return unit.error();
    std::int64_t cents = 0;
    if (__builtin_mul_overflow(unit->cents, sum.units, &cents) || cents > Money::kMaxCents || cents < -Money::kMaxCents)
      return invalid(tr("成本合计超出金额范围", "The cost of goods goes beyond the amount limit"));
    out.figures.cost_of_goods = Money{cents};
  }
  return out;
}

Result<void> ensure_day_figures(db::Db& db, std::int64_t org_id, const std::string& target_text) {
  auto target_code = rates::currency_code(target_text);
  if (!target_code) return target_code.error();
  const std::string target = *target_code;
  // Figures are kept only in currencies the books can convert into, so a caller cannot make the
  // service keep a copy of the book per made-up code.
  if (target != rates::kBookCurrency) {
    auto known = db.query_one(
        "SELECT 1 WHERE EXISTS (SELECT 1 FROM exchange_rates WHERE org_id = ? AND currency_code = ?)"
        " OR EXISTS (SELECT 1 FROM amazon_settlements WHERE org_id = ? AND currency_code = ?)",
        org_id, target, org_id, target);
    if (!known) return known.error();
    if (!*known) return invalid(tr("没有 ", "There are no ") + target + tr(" 的汇率，无法换算到该币种", " exchange rates; cannot convert into it"));
  }
  auto version = figures_version(db, org_id);
  if (!version) return version.error();
  auto built = db.query_one("SELECT version, listings_version FROM settlement_figure_versions WHERE org_id = ? AND target_currency = ?",
                            org_id, target);
  if (!built) return built.error();
  if (*built && (*built)->text(0) == version->main && (*built)->text(1) == version->listings) return {};
  auto listings = load_listings(db, org_id);
  if (!listings) return listings.error();
  // The book these figures are built with is the one the listings carry.
  std::shared_ptr<const stock::CostBook> book;
  if (!listings->empty()) book = listings->begin()->second.costs;
  if (!book) {
    auto company = company_cost_book(db, org_id);
    if (!company) return company.error();
    book = *company;
  }
  DayRates day_rates(db, org_id);
  std::map<std::pair<std::string, std::string>, std::optional<std::int64_t>> rate_cache;
  const RateOf rate = [&](const std::string& currency, const std::string& day) -> Result<std::optional<std::int64_t>> {
    auto key = std::make_pair(currency, day);
    if (auto it = rate_cache.find(key); it != rate_cache.end()) return it->second;
    std::optional<std::int64_t> micros;
    if (auto date = Date::parse(day)) {
      auto used = day_rates.on(currency, *date);
      if (!used) return used.error();
      micros = *used;
    }
    rate_cache.emplace(key, micros);
    return micros;
  };

  return db::transaction_with_retry(db, [&](db::Sql& tx) -> Result<void> {
    // One reader at a time builds a company's figures in a currency: the version row is made if it
    // is missing and locked, so a second reader of a book never built waits for the first and then
    // finds the work done, instead of writing the same rows beside it and failing on their keys.
    auto placeholder = tx.execute(
        "INSERT INTO settlement_figure_versions (org_id, target_currency, version, listings_version, built_at) VALUES (?, ?, '', '', 0)"
        " ON CONFLICT (org_id, target_currency) DO NOTHING",
        org_id, target);
    if (!placeholder) return placeholder.error();
    auto locked = tx.query_one("SELECT v.version, v.listings_version, v.built_at FROM settlement_figure_versions v WHERE v.org_id = ?"
                               " AND v.target_currency = ?" + db::lock_clause(tx, db::RowLock::exclusive, "v"),
                               org_id, target);
    if (!locked) return locked.error();
    const bool ever_built = *locked && (*locked)->integer(2) != 0;
    if (ever_built && (*locked)->text(0) == version->main && (*locked)->text(1) == version->listings) return {};
    // Never built in this currency, or listings and product costs changed: every row is worked out
    // again. A stock cost that moved (a sale or a batch) works out the days from the first changed
    // cost on; else only the days an import or a rate change marked.
    bool whole_book = !ever_built;
    std::string from_day;  // with a value: every day from it on, besides the marked days
    if (ever_built && (*locked)->text(1) != version->listings) {
      const std::string before = (*locked)->text(1);
      const auto cut = before.find('/');
      auto old_book = built_books().find(org_id, before);
      if (cut == std::string::npos || before.substr(0, cut + 1) != version->listings.substr(0, cut + 1) || !old_book) whole_book = true;
      else {
        from_day = first_changed_cost_day(*old_book, *book);
        if (from_day.empty()) from_day = "9999-99-99";  // the costs came out the same
      }
    }
    if (auto ok = mark_changed_rates(tx, org_id); !ok) return ok;
    // The days to work out are claimed in this transaction, so a day an import marks meanwhile stays marked.
    auto claimed = tx.query("DELETE FROM settlement_figure_dirty WHERE org_id = ? AND target_currency = ? RETURNING day", org_id, target);
    if (!claimed) return claimed.error();
    {
      // The order figures of the same days are worked out again on their next read in this currency.
      std::vector<std::string> claimed_days;
      for (const auto& r : *claimed) claimed_days.push_back(r.text(0));
      if (auto ok = mark_order_figures_stale(tx, org_id, target, claimed_days); !ok) return ok;
    }
    std::vector<std::string> days;  // empty with whole_book: every day
    if (!whole_book) {
      for (const auto& r : *claimed) days.push_back(r.text(0));
      std::sort(days.begin(), days.end());
    }
    auto each_scope = [&](const std::string& select, const std::function<Result<void>(const db::Row&)>& visit) -> Result<void> {
      if (whole_book) return tx.each_row(visit, select, org_id, target);
      if (!from_day.empty())
        if (auto ok = tx.each_row(visit, select + " AND day >= ?", org_id, target, from_day); !ok) return ok;
      for (const auto& day : days)
        if (from_day.empty() || day < from_day)
          if (auto ok = tx.each_row(visit, select + " AND day = ?", org_id, target, day); !ok) return ok;
      return {};
    };

    std::unordered_map<std::string, DayFigure> stored;
    auto read_stored = each_scope(
        std::string("SELECT ") + kFigureColumns + " FROM settlement_day_figures WHERE org_id = ? AND target_currency = ?",
        [&](const db::Row& r) -> Result<void> {
          DayFigure f = figure_of(r);
          auto key = key_of(f.day, f.currency, f.shop_id, f.marketplace, f.msku);
          stored.emplace(std::move(key), std::move(f));
          return {};
        });
    if (!read_stored) return read_stored;

    std::vector<DayFigure> changed;
    // The target in the WHERE only keeps the two reads' parameters alike; day sums hold no target.
    auto read_sums = each_scope(
        "SELECT day, currency_code, shop_id, marketplace_code, msku, orders, units, principal_cents, commission_cents, fba_cents,"
        " advertising_cents, refund_cents, other_cents, transfer_cents, " + std::string(kGainColumns) +
            " FROM settlement_day_sums WHERE org_id = ? AND CAST(? AS TEXT) <> ''",
        [&](const db::Row& r) -> Result<void> {
          DaySum s{r.text(0), r.text(1), r.integer(2), r.text(3), r.text(4), r.integer(5), r.integer(6), {}};
          for (std::size_t i = 0; i < kBucketCount; ++i) {
            s.sums.cents[i] = r.integer(7 + i);
            s.sums.gains[i] = r.integer(14 + i);
          }
          std::optional<UnitCost> cost;
          if (const Listed* l = find_listing(*listings, s.shop_id, s.marketplace, s.msku))
            if (auto on_day = unit_cost_on(*l, s.day)) cost = UnitCost{on_day->cents, on_day->currency};
          auto figure = convert_day_sum(s, cost, target, rate);
          if (!figure) return figure.error();
          auto it = stored.find(key_of(s.day, s.currency, s.shop_id, s.marketplace, s.msku));
          if (it == stored.end() || !same(it->second, *figure)) changed.push_back(std::move(*figure));
          if (it != stored.end()) stored.erase(it);
          return {};
        });
    if (!read_sums) return read_sums;
    constexpr std::size_t kChunk = 200;
    for (std::size_t from = 0; from < changed.size(); from += kChunk) {
      const std::size_t n = std::min(kChunk, changed.size() - from);
      std::string sql = std::string("INSERT INTO settlement_day_figures (org_id, target_currency, ") + kFigureColumns + ") VALUES ";
      std::vector<db::Value> params;
      params.reserve(n * (kFigureWidth + 2));
      for (std::size_t i = from; i < from + n; ++i) {
        const DayFigure& f = changed[i];
        sql += std::string(i == from ? "" : ", ") + "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        for (db::Value v : {db::to_value(org_id), db::to_value(target), db::to_value(f.day), db::to_value(f.currency),
                            db::to_value(f.shop_id), db::to_value(f.marketplace), db::to_value(f.msku), db::to_value(f.figures.orders),
                            db::to_value(f.figures.units)})
          params.push_back(std::move(v));
        for (auto cents : f.figures.sums.cents) params.emplace_back(cents);
        params.emplace_back(f.figures.cost_of_goods.cents);
        params.emplace_back(f.missing_currency);
        for (auto cents : f.figures.sums.gains) params.emplace_back(cents);
      }
      auto added = tx.execute_values(
          sql +
              " ON CONFLICT (org_id, target_currency, day, currency_code, shop_id, marketplace_code, msku) DO UPDATE SET"
              " orders = excluded.orders, units = excluded.units, principal_cents = excluded.principal_cents,"
              " commission_cents = excluded.commission_cents, fba_cents = excluded.fba_cents,"
              " advertising_cents = excluded.advertising_cents, refund_cents = excluded.refund_cents,"
              " other_cents = excluded.other_cents, transfer_cents = excluded.transfer_cents, cost_cents = excluded.cost_cents,"
              " missing_currency = excluded.missing_currency, principal_in_cents = excluded.principal_in_cents,"
              " commission_in_cents = excluded.commission_in_cents, fba_in_cents = excluded.fba_in_cents,"
              " advertising_in_cents = excluded.advertising_in_cents, refund_in_cents = excluded.refund_in_cents,"
              " other_in_cents = excluded.other_in_cents, transfer_in_cents = excluded.transfer_in_cents",
          std::move(params));
      if (!added) return added.error();
    }
    // Rows whose day sums are gone (a settlement replaced by a new import of it).
    for (const auto& [key, f] : stored) {
      auto gone = tx.execute(
          "DELETE FROM settlement_day_figures WHERE org_id = ? AND target_currency = ? AND day = ? AND currency_code = ?"
          " AND shop_id = ? AND marketplace_code = ? AND msku = ?",
          org_id, target, f.day, f.currency, f.shop_id, f.marketplace, f.msku);
      if (!gone) return gone.error();
    }
    // The month sums of every month a changed or removed row falls in, summed again from its days.
    std::set<std::string> months;
    for (const auto& f : changed) months.insert(f.day.substr(0, 7));
    for (const auto& [key, f] : stored) months.insert(f.day.substr(0, 7));
    for (const auto& month : months) {
      auto cleared = tx.execute("DELETE FROM settlement_month_figures WHERE org_id = ? AND target_currency = ? AND month = ?", org_id,
                                target, month);
      if (!cleared) return cleared.error();
      auto summed = tx.execute(
          "INSERT INTO settlement_month_figures (org_id, target_currency, month, shop_id, marketplace_code, msku, orders, units,"
          " principal_cents, commission_cents, fba_cents, advertising_cents, refund_cents, other_cents, transfer_cents, cost_cents,"
          " principal_in_cents, commission_in_cents, fba_in_cents, advertising_in_cents, refund_in_cents, other_in_cents,"
          " transfer_in_cents)"
          " SELECT org_id, target_currency, CAST(? AS TEXT), shop_id, marketplace_code, msku, SUM(orders), SUM(units), SUM(principal_cents),"
          " SUM(commission_cents), SUM(fba_cents), SUM(advertising_cents), SUM(refund_cents), SUM(other_cents), SUM(transfer_cents),"
          " SUM(cost_cents), SUM(principal_in_cents), SUM(commission_in_cents), SUM(fba_in_cents), SUM(advertising_in_cents),"
          " SUM(refund_in_cents), SUM(other_in_cents), SUM(transfer_in_cents) FROM settlement_day_figures WHERE org_id = ? AND target_currency = ? AND day >= ? AND day < ?"
          " GROUP BY org_id, target_currency, shop_id, marketplace_code, msku",
          month, org_id, target, month + "-00", month + "-99");
      if (!summed) return summed.error();
    }
    auto stamped = tx.execute(
        "INSERT INTO settlement_figure_versions (org_id, target_currency, version, listings_version, built_at) VALUES (?, ?, ?, ?, ?)"
        " ON CONFLICT (org_id, target_currency) DO UPDATE SET version = excluded.version,"
        " listings_version = excluded.listings_version, built_at = excluded.built_at",
        org_id, target, version->main, version->listings, now_ms());
    if (!stamped) return stamped.error();
    built_books().keep(org_id, version->listings, book);
    return {};
  });
}

Result<void> each_day_figure(db::Sql& sql, std::int64_t org_id, const std::string& target, const std::string& from,
                             const std::string& end, const std::function<Result<void>(const DayFigure&)>& visit) {
  auto code = rates::currency_code(target);
  if (!code) return code.error();
  return sql.each_row([&](const db::Row& r) { return visit(figure_of(r)); },
                      std::string("SELECT ") + kFigureColumns +
                          " FROM settlement_day_figures WHERE org_id = ? AND target_currency = ? AND day >= ? AND day < ?",
                      org_id, *code, from, end.empty() ? std::string("9999-99-99") : end);
}

Result<std::map<std::string, Money>> invoiced_advertising(db::Sql& sql, std::int64_t org_id, const ConvertOrNote& convert,
                                                          const Date& from, const Date& to) {
  auto invoices = ledgers::LedgerRepository(sql).profit_invoices(org_id, from, add_days(to, 1));
  if (!invoices) return invoices.error();
  std::map<std::string, Money> by_day;
  for (const auto& invoice : *invoices) {
    auto charged = Date::parse(invoice.day), first = Date::parse(invoice.first_day), last = Date::parse(invoice.last_day);
    if (!charged || !first || !last) continue;
    auto amount = convert(invoice.amount, invoice.currency, *charged);
    if (!amount) return amount.error();
    if (!*amount) continue;
    for (const auto& [day, share] : spread_evenly(**amount, *first, *last, from, to)) {
      auto sum = checked_add(by_day[day.to_string()], share);
      if (!sum) return sum.error();
      by_day[day.to_string()] = *sum;
    }
  }
  return by_day;
}

Result<void> note_unconverted(db::Sql& sql, std::int64_t org_id, const std::string& target, const std::string& from,
                              const std::string& end, Unconverted& left_out) {
  auto code = rates::currency_code(target);
  if (!code) return code.error();
  return sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        left_out.note(r.text(0), r.text(1));
        return {};
      },
      "SELECT DISTINCT missing_currency, day FROM settlement_day_figures WHERE org_id = ? AND target_currency = ? AND day >= ?"
      " AND day < ? AND missing_currency <> ''",
      org_id, *code, from, end.empty() ? std::string("9999-99-99") : end);
}

Result<std::string> figures_inputs_version(db::Sql& sql, std::int64_t org_id) {
  auto version = figures_version(sql, org_id);
  if (!version) return version.error();
  return version->main + "|" + version->listings;
}

}  // namespace tovrel::settlement
