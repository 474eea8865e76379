#include "stock/cost_book.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <map>
#include <set>
#include <unordered_map>

#include "date.h"
#include "money.h"
#include "rates/rate_repository.h"
#include "settlement/day_figures.h"

namespace tovrel::stock {

std::optional<std::int64_t> CostBook::unit_cost(const std::string& sku, std::string_view day) const {
  auto it = steps.find(sku);
  if (it == steps.end()) return std::nullopt;
  return unit_cost_on(it->second, day);
}

Result<CostingMethod> costing_method(db::Sql& sql, std::int64_t org_id) {
  auto row = sql.query_one("SELECT method FROM stock_costing WHERE org_id = ?", org_id);
  if (!row) return row.error();
  if (!*row) return CostingMethod::moving_average;
  return parse_method((*row)->text(0)).value_or(CostingMethod::moving_average);
}

Result<void> touch_cost_book(db::Sql& tx, std::int64_t org_id) {
  auto done = tx.execute(
      "INSERT INTO stock_costing (org_id, version) VALUES (?, 1)"
      " ON CONFLICT (org_id) DO UPDATE SET version = stock_costing.version + 1",
      org_id);
  if (!done) return done.error();
  return {};
}

Result<std::string> cost_book_version(db::Sql& sql, std::int64_t org_id) {
  auto row = sql.query_one("SELECT method, version FROM stock_costing WHERE org_id = ?", org_id);
  if (!row) return row.error();
  if (!*row) return std::string("none");
  // With stock kept, sales move the averages and FIFO layers, so every settlement import and undo
  // (each bumps the serial) changes the book: the figures read this to find the days whose cost moved.
  auto serial = sql.query_one("SELECT COALESCE(MAX(serial), 0) FROM settlement_inputs_serial WHERE org_id = ?", org_id);
  if (!serial) return serial.error();
  return (*row)->text(0) + "." + std::to_string((*row)->integer(1)) + "." + std::to_string((**serial).integer(0));
}

namespace {

// The dated sales of the settlements, kept per company while its settlements and listings stay as
// they were: they are most of what the stock and cost books are built from and change only on an
// import or an undo, while a batch, a correction or a change of method asks for a rebuild too.
struct Sale {
  std::uint32_t sku = 0, place = 0;  // indexes into KeptSales::skus and ::places
  std::array<char, 10> day{};
  std::int64_t units = 0;
};
struct KeptSales {
  std::string settlements;
  std::unordered_map<std::string, std::string> local;  // shop \x1f marketplace \x1f seller SKU -> local SKU
  std::vector<std::string> skus;
  std::vector<std::pair<std::int64_t, std::string>> places;  // shop, marketplace
  std::vector<Sale> sales;
};

std::mutex sales_guard;
std::unordered_map<std::int64_t, std::shared_ptr<const KeptSales>> kept_sales;

Result<std::shared_ptr<const KeptSales>> sales_of(db::Sql& sql, std::int64_t org_id) {
  // Read before the listings and sums, so a book built across an import is built again next time.
  // Counts and ids cannot name the settlements: an undone import followed by another leaves both
  // as they were (SQLite hands the deleted id out again); the serial moves on every one.
  auto version = settlement::figures_inputs_version(sql, org_id);
  if (!version) return version.error();
  auto fresh = std::make_shared<KeptSales>();
  // Only the settlements' and rates' half: a batch or a change of method leaves the sales as they
  // were. Should that half ever not be marked, the whole name still keeps the sales right.
  fresh->settlements = version->substr(0, version->find('|'));
  auto listed = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        fresh->local.emplace(std::to_string(r.integer(0)) + "\x1f" + r.text(1) + "\x1f" + r.text(2), r.text(3));
        return {};
      },
      "SELECT shop_id, marketplace_code, platform_sku, local_sku FROM listings WHERE org_id = ? ORDER BY id", org_id);
  if (!listed) return listed.error();
  {
    std::lock_guard lock(sales_guard);
    auto it = kept_sales.find(org_id);
    if (it != kept_sales.end() && it->second->settlements == fresh->settlements && it->second->local == fresh->local) return it->second;
  }
  // Read apart and joined here: joined in SQL, the planner could walk the listings and scan every
  // day's sums for each.
  std::unordered_map<std::string, std::uint32_t> sku_index, place_index;
  std::string key;
  auto read = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        key = std::to_string(r.integer(0));
        key += '\x1f';
        key += r.text(1);
        const std::size_t place_end = key.size();
        key += '\x1f';
        key += r.text(2);
        auto it = fresh->local.find(key);
        if (it == fresh->local.end()) return {};
        Sale sale;
        auto [s, new_sku] = sku_index.try_emplace(it->second, static_cast<std::uint32_t>(fresh->skus.size()));
        if (new_sku) fresh->skus.push_back(it->second);
        auto [p, new_place] = place_index.try_emplace(key.substr(0, place_end), static_cast<std::uint32_t>(fresh->places.size()));
        if (new_place) fresh->places.emplace_back(r.integer(0), r.text(1));
        sale.sku = s->second, sale.place = p->second, sale.units = r.integer(4);
        const std::string day = r.text(3);
        std::copy_n(day.begin(), std::min<std::size_t>(day.size(), sale.day.size()), sale.day.begin());
        fresh->sales.push_back(sale);
        return {};
      },
      "SELECT shop_id, marketplace_code, msku, day, units FROM settlement_day_sums WHERE org_id = ? AND day <> '0000-00-00' AND units <> 0",
      org_id);
  if (!read) return read.error();
  std::shared_ptr<const KeptSales> shared = std::move(fresh);
  std::lock_guard lock(sales_guard);
  kept_sales[org_id] = shared;
  return shared;
}

}  // namespace

Result<void> each_sale(db::Sql& sql, std::int64_t org_id, const std::optional<std::string>& only_sku, const SaleVisitor& visit) {
  auto kept = sales_of(sql, org_id);
  if (!kept) return kept.error();
  const KeptSales& k = **kept;
  std::optional<std::uint32_t> only;
  if (only_sku) {
    auto it = std::find(k.skus.begin(), k.skus.end(), *only_sku);
    if (it == k.skus.end()) return {};
    only = static_cast<std::uint32_t>(it - k.skus.begin());
  }
  std::string day;
  for (const Sale& sale : k.sales) {
    if (only && sale.sku != *only) continue;
    day.assign(sale.day.data(), sale.day.size());
    const auto& [shop, marketplace] = k.places[sale.place];
    visit(k.skus[sale.sku], shop, marketplace, day, sale.units);
  }
  return {};
}

Result<void> each_ledger_move(db::Sql& sql, std::int64_t org_id, const std::optional<std::string>& only_sku, const LedgerVisitor& visit) {
  return sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        const std::string kind = r.text(4);
        const LedgerKind k = kind == "receipt" ? LedgerKind::receipt : kind == "customer_return" ? LedgerKind::customer_return : LedgerKind::adjustment;
        visit(r.text(0), r.integer(1), r.text(2), r.text(3), k, r.integer(5));
        return {};
      },
      "SELECT l.local_sku, m.shop_id, m.marketplace_code, m.day, m.kind, m.quantity FROM fba_ledger_movements m JOIN listings l"
      " ON l.org_id = m.org_id AND l.shop_id = m.shop_id AND l.marketplace_code = m.marketplace_code AND l.platform_sku = m.msku"
      " WHERE m.org_id = ? AND (CAST(? AS TEXT) = '' OR l.local_sku = ?)",
      org_id, only_sku.value_or(""), only_sku.value_or(""));
}

Result<CostBook> load_cost_book(db::Sql& sql, std::int64_t org_id) {
  CostBook book;
  auto method = costing_method(sql, org_id);
  if (!method) return method.error();
  book.method = *method;

  std::map<std::string, std::vector<Move>> moves;
  auto batches = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        // A batch without a cost enters at the cost already there rather than dragging it to zero;
        // the diagnosis names it.
        if (r.is_null(2)) moves[r.text(0)].push_back({r.text(3), MoveKind::adjustment, r.integer(1), 0});
        else moves[r.text(0)].push_back({r.text(3), MoveKind::receipt, r.integer(1), r.integer(2) + r.integer(4)});
        return {};
      },
      "SELECT sku, quantity, unit_cost_cents, inbound_day, other_cost_cents FROM stock_batches WHERE org_id = ?", org_id);
  if (!batches) return batches.error();
  auto movements = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        const bool opening = r.text(1) == "opening";
        if (opening && r.is_null(4)) moves[r.text(0)].push_back({r.text(2), MoveKind::adjustment, r.integer(3), 0});
        else moves[r.text(0)].push_back({r.text(2), opening ? MoveKind::opening : MoveKind::adjustment, r.integer(3), r.integer(4)});
        return {};
      },
      "SELECT sku, kind, day, quantity, unit_cost_cents FROM stock_movements WHERE org_id = ?", org_id);
  if (!movements) return movements.error();
  // Each line of a shipment carries the share of its freight its units bear; the last line takes
  // what rounding left, so the shares add up to the freight. A shipment's lines are gathered and
  // shared out when the next shipment starts: summing each line's shipment in SQL took a second.
  struct Line {
    std::string sku, day;
    std::int64_t units = 0;
  };
  std::int64_t shipment = -1, freight = 0;
  std::vector<Line> pending;
  auto share_out = [&] {
    std::int64_t total_units = 0, covered = 0, given = 0;
    for (const auto& l : pending) total_units += l.units;
    for (const auto& l : pending) {
      covered += l.units;
      const std::int64_t upto = total_units > 0 ? static_cast<std::int64_t>((static_cast<__int128>(freight) * covered + total_units / 2) / total_units) : 0;
      if (upto != given) moves[l.sku].push_back({l.day, MoveKind::freight, l.units, upto - given});
      given = upto;
    }
    pending.clear();
  };
  auto lines = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        if (r.integer(0) != shipment) share_out(), shipment = r.integer(0), freight = r.integer(1);
        pending.push_back({r.text(3), r.text(2), r.integer(4)});
        return {};
      },
      "SELECT s.id, s.freight_cents, s.shipped_day, l.sku, l.quantity FROM stock_shipments s JOIN stock_shipment_lines l ON l.shipment_id = s.id"
      " WHERE s.org_id = ? AND s.freight_cents <> 0 ORDER BY s.id, l.id",
      org_id);
  if (!lines) return lines.error();
  share_out();

  if (!moves.empty()) {
    auto kept = sales_of(sql, org_id);
    if (!kept) return kept.error();
    const KeptSales& k = **kept;
    // The kept sales name their SKU by index, so each SKU is looked up once rather than once per day
    // it sold: the sales are most of the moves, and a lookup each made the rebuild take seconds.
    std::vector<std::vector<Move>*> into(k.skus.size(), nullptr);
    for (std::size_t i = 0; i < k.skus.size(); ++i)
      if (auto it = moves.find(k.skus[i]); it != moves.end()) into[i] = &it->second;
    for (const Sale& sale : k.sales)
      if (auto* list = into[sale.sku]) list->push_back({std::string(sale.day.data(), sale.day.size()), MoveKind::sale, sale.units, 0});
    // Units come back into stock when Amazon's inventory ledger says a customer returned them
    // sellable, never from a settlement's refund: a refund line names no quantity, and many refunds
    // bring nothing back (no return asked, or the unit came back damaged). A ledger receipt at FBA
    // is a transfer of units the company already holds and leaves the costing as it was.
    auto ledger = each_ledger_move(sql, org_id, std::nullopt, [&](const std::string& sku, std::int64_t, const std::string&, const std::string& day,
                                                                  LedgerKind kind, std::int64_t quantity) {
      auto it = moves.find(sku);
      if (it == moves.end() || kind == LedgerKind::receipt) return;
      const bool returned = kind == LedgerKind::customer_return && quantity > 0;
      it->second.push_back({day, returned ? MoveKind::refund : MoveKind::adjustment, quantity, 0});
    });
    if (!ledger) return ledger.error();
  }

  std::map<std::string, std::vector<Adjustment>> adjustments;
  auto adjusted = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        const std::string currency = r.text(2).empty() ? "CNY" : r.text(2);
        std::int64_t cents = r.integer(1);
        if (currency != "CNY") {
          auto day = Date::parse(r.text(3));
          if (!day) return {};
          auto converted = rates::convert(sql, org_id, Money{cents}, currency, "CNY", *day);
          // Saving checked the rate; one removed since leaves this adjustment out rather than every
          // figure of the company unreadable.
          if (!converted && converted.error().code == "conflict") return {};
          if (!converted) return converted.error();
          cents = converted->cents;
        }
        adjustments[r.text(0)].push_back({r.text(3), cents});
        return {};
      },
      "SELECT sku, amount_cents, currency_code, effective_day FROM cost_adjustments WHERE org_id = ? ORDER BY id", org_id);
  if (!adjusted) return adjusted.error();

  for (auto& [sku, list] : moves) {
    SkuCosting costing = cost_moves(book.method, std::move(list));
    if (!costing.shortfalls.empty()) book.shortfalls[sku] = costing.shortfalls;
    auto adj = adjustments.find(sku);
    book.steps[sku] = adj == adjustments.end() ? std::move(costing.steps) : with_adjustments(costing.steps, adj->second);
  }
  // A SKU kept without stock records: its adjustments move the product's own unit cost, taken in
  // CNY on the day of its first adjustment. The products' costs are read once for all such SKUs.
  std::unordered_map<std::string, std::pair<std::int64_t, std::string>> own_costs;
  const bool any_without_stock =
      std::any_of(adjustments.begin(), adjustments.end(), [&](const auto& entry) { return !book.steps.contains(entry.first); });
  if (any_without_stock) {
    auto read = sql.each_row(
        [&](const db::Row& r) -> Result<void> {
          own_costs.emplace(r.text(0), std::pair{r.integer(1), r.text(2)});
          return {};
        },
        "SELECT sku, unit_cost_cents, COALESCE(currency_code, '') FROM products WHERE org_id = ? AND unit_cost_cents IS NOT NULL", org_id);
    if (!read) return read.error();
  }
  for (auto& [sku, adj] : adjustments) {
    if (book.steps.contains(sku)) continue;
    std::sort(adj.begin(), adj.end(), [](const Adjustment& a, const Adjustment& b) { return a.day < b.day; });
    std::int64_t base = 0;
    if (auto product = own_costs.find(sku); product != own_costs.end()) {
      const std::string currency = product->second.second.empty() ? "CNY" : product->second.second;
      base = product->second.first;
      if (currency != "CNY") {
        auto day = Date::parse(adj.front().day);
        if (!day) continue;
        auto converted = rates::convert(sql, org_id, Money{base}, currency, "CNY", *day);
        if (!converted) return converted.error();
        base = converted->cents;
      }
    }
    const CostStep start{adj.front().day, base};
    book.steps[sku] = with_adjustments(std::span<const CostStep>(&start, 1), adj);
  }
  return book;
}

}  // namespace tovrel::stock
