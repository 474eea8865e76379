#include "stock/costing.h"

#include <algorithm>
#include <deque>

namespace tovrel::stock {

namespace {

// Halves away from zero, as every other rounding of money in the service.
std::int64_t divide_rounded(__int128 numerator, __int128 denominator) {
  if (denominator == 0) return 0;
  if (denominator < 0) numerator = -numerator, denominator = -denominator;
  const __int128 half = denominator / 2;
  const __int128 q = numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
  return static_cast<std::int64_t>(q);
}

struct Layer {
  std::int64_t quantity = 0;
  __int128 value = 0;
  std::int64_t unit() const { return divide_rounded(value, quantity); }
};

// Takes `quantity` units off the front layers; what they were worth.
__int128 take_oldest(std::deque<Layer>& layers, std::int64_t& quantity) {
  __int128 taken = 0;
  while (quantity > 0 && !layers.empty()) {
    Layer& head = layers.front();
    const std::int64_t t = std::min(quantity, head.quantity);
    // The last units of a layer take whatever value is left, so a layer empties to exactly zero.
    const __int128 part = t == head.quantity ? head.value : divide_rounded(head.value * t, head.quantity);
    head.quantity -= t;
    head.value -= part;
    quantity -= t;
    taken += part;
    if (head.quantity == 0) layers.pop_front();
  }
  return taken;
}

class Ledger {
 public:
  explicit Ledger(CostingMethod method) : method_(method) {}

  void day(const std::string& day, std::span<const Move> moves) {
    std::int64_t sold = 0;
    __int128 sold_cost = 0;
    std::optional<std::int64_t> sale_unit;
    for (const Move& m : moves) {
      switch (m.kind) {
        case MoveKind::opening:
        case MoveKind::receipt: add(m.quantity, static_cast<__int128>(m.quantity) * m.cost_cents, false); break;
        case MoveKind::refund: add(m.quantity, static_cast<__int128>(m.quantity) * current_unit(), true); break;
        case MoveKind::freight: add_freight(m.quantity, m.cost_cents); break;
        case MoveKind::adjustment:
          if (m.quantity >= 0) add(m.quantity, static_cast<__int128>(m.quantity) * current_unit(), false);
          else take(day, -m.quantity);
          break;
        case MoveKind::sale:
          if (!sale_unit) sale_unit = current_unit();
          sold += m.quantity;
          sold_cost += take(day, m.quantity);
          break;
      }
    }
    const std::int64_t unit = sold <= 0 ? current_unit() : method_ == CostingMethod::fifo ? divide_rounded(sold_cost, sold) : *sale_unit;
    // Nothing ever in stock has no cost yet: the caller falls back to the product's own.
    if (!priced_) return;
    if (out_.steps.empty() || out_.steps.back().unit_cents != unit) out_.steps.push_back({day, unit});
    last_unit_ = unit;
  }

  SkuCosting finish() {
    out_.quantity = quantity();
    out_.value_cents = static_cast<std::int64_t>(value());
    return std::move(out_);
  }

 private:
  std::int64_t quantity() const {
    if (method_ == CostingMethod::moving_average) return avg_.quantity;
    std::int64_t q = 0;
    for (const auto& l : layers_) q += l.quantity;
    return q;
  }
  __int128 value() const {
    if (method_ == CostingMethod::moving_average) return avg_.value;
    __int128 v = 0;
    for (const auto& l : layers_) v += l.value;
    return v;
  }

  // The next unit out: the average, or the oldest layer's; the last known when nothing is in stock.
  std::int64_t current_unit() const {
    if (method_ == CostingMethod::moving_average) return avg_.quantity > 0 ? avg_.unit() : last_unit_;
    return layers_.empty() ? last_unit_ : layers_.front().unit();
  }

  void add(std::int64_t quantity, __int128 value, bool to_front) {
    if (quantity <= 0) return;
    priced_ = true;
    if (method_ == CostingMethod::moving_average) {
      avg_.quantity += quantity;
      avg_.value += value + pending_freight_;
    } else {
      Layer l{quantity, value + pending_freight_};
      // A returned unit is the first to go out again: it is already here and already priced.
      to_front ? layers_.push_front(l) : layers_.push_back(l);
    }
    pending_freight_ = 0;
  }

  // Freight travels with the units shipped: under FIFO those are the oldest units in stock.
  void add_freight(std::int64_t units, std::int64_t cents) {
    if (method_ == CostingMethod::moving_average || layers_.empty() || units <= 0) {
      if (avg_.quantity > 0 || (method_ == CostingMethod::fifo && !layers_.empty())) {
        if (method_ == CostingMethod::moving_average) avg_.value += cents;
        else layers_.front().value += cents;
      } else {
        pending_freight_ += cents;  // nothing in stock yet: it joins the next units that arrive
      }
      return;
    }
    std::int64_t left = units, covered = 0;
    __int128 given = 0;
    for (auto& l : layers_) {
      if (left == 0) break;
      const std::int64_t t = std::min(left, l.quantity);
      covered += t;
      left -= t;
      // Shares by cumulative units, so the parts add up to the freight exactly.
      const __int128 upto = divide_rounded(static_cast<__int128>(cents) * covered, units);
      l.value += upto - given;
      given = upto;
    }
    if (given != cents) layers_.back().value += cents - given;
  }

  __int128 take(const std::string& day, std::int64_t quantity) {
    if (quantity <= 0) return 0;
    __int128 cost = 0;
    std::int64_t left = quantity;
    if (method_ == CostingMethod::moving_average) {
      const std::int64_t unit = current_unit();
      const std::int64_t t = std::min(left, avg_.quantity);
      // A share of the value rather than units × a rounded average, so the average does not drift.
      const __int128 part = t == avg_.quantity ? avg_.value : divide_rounded(avg_.value * t, avg_.quantity);
      avg_.quantity -= t;
      avg_.value -= part;
      cost += part;
      left -= t;
      if (left > 0) cost += static_cast<__int128>(left) * unit;
      if (t > 0) last_unit_ = unit;
    } else {
      const std::int64_t before = left;
      cost = take_oldest(layers_, left);
      if (before > left) last_unit_ = divide_rounded(cost, before - left);
      if (left > 0) cost += static_cast<__int128>(left) * last_unit_;
    }
    if (left > 0) out_.shortfalls.push_back({day, left});
    return cost;
  }

  CostingMethod method_;
  Layer avg_;
  std::deque<Layer> layers_;
  __int128 pending_freight_ = 0;
  std::int64_t last_unit_ = 0;
  bool priced_ = false;
  SkuCosting out_;
};

}  // namespace

std::string_view method_name(CostingMethod method) { return method == CostingMethod::fifo ? "fifo" : "moving_average"; }

std::optional<CostingMethod> parse_method(std::string_view name) {
  if (name == "moving_average") return CostingMethod::moving_average;
  if (name == "fifo") return CostingMethod::fifo;
  return std::nullopt;
}

SkuCosting cost_moves(CostingMethod method, std::vector<Move> moves) {
  std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) {
    return a.day != b.day ? a.day < b.day : static_cast<int>(a.kind) < static_cast<int>(b.kind);
  });
  // A SKU sold in several stores or marketplaces on one day leaves as one sale of that day, so its
  // cost does not hang on how the day's units were split; a day whose sales net to none sells none.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    Move& m = moves[i];
    if (m.kind == MoveKind::sale && kept > 0 && moves[kept - 1].kind == MoveKind::sale && moves[kept - 1].day == m.day) {
      moves[kept - 1].quantity += m.quantity;
      continue;
    }
    if (kept > 0 && moves[kept - 1].kind == MoveKind::sale && moves[kept - 1].quantity <= 0) --kept;
    if (kept != i) moves[kept] = std::move(m);
    ++kept;
  }
  if (kept > 0 && moves[kept - 1].kind == MoveKind::sale && moves[kept - 1].quantity <= 0) --kept;
  moves.resize(kept);
  Ledger ledger(method);
  for (std::size_t from = 0; from < moves.size();) {
    std::size_t to = from;
    while (to < moves.size() && moves[to].day == moves[from].day) ++to;
    ledger.day(moves[from].day, std::span<const Move>(moves.data() + from, to - from));
    from = to;
  }
  return ledger.finish();
}

std::vector<CostStep> with_adjustments(std::span<const CostStep> steps, std::span<const Adjustment> adjustments) {
  if (adjustments.empty()) return {steps.begin(), steps.end()};
  std::vector<Adjustment> adj(adjustments.begin(), adjustments.end());
  std::stable_sort(adj.begin(), adj.end(), [](const Adjustment& a, const Adjustment& b) { return a.day < b.day; });
  std::vector<std::string> days;
  for (const auto& s : steps) days.push_back(s.day);
  for (const auto& a : adj) days.push_back(a.day);
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  std::vector<CostStep> out;
  for (const auto& day : days) {
    auto base = unit_cost_on(steps, day);
    if (!base) continue;  // an adjustment before the first cost has nothing to adjust yet
    std::int64_t sum = *base;
    for (const auto& a : adj)
      if (a.day <= day) sum += a.cents;
    if (out.empty() || out.back().unit_cents != sum) out.push_back({day, sum});
  }
  return out;
}

std::optional<std::int64_t> unit_cost_on(std::span<const CostStep> steps, std::string_view day) {
  auto it = std::upper_bound(steps.begin(), steps.end(), day, [](std::string_view d, const CostStep& s) { return d < s.day; });
  if (it == steps.begin()) return std::nullopt;
  return std::prev(it)->unit_cents;
}

}  // namespace tovrel::stock
