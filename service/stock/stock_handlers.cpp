// The cost pages' calls: inventory value (own warehouses and FBA) with their exports, batch cost,
// cost adjustments, the diagnosis, stock movements and the company's costing method.
#include <algorithm>

#include "clock.h"
#include "currency.h"
#include "date.h"
#include "errors.h"
#include "http/body.h"
#include "http/paging.h"
#include "http/reply.h"
#include "i18n.h"
#include "money.h"
#include "rates/rate_repository.h"
#include "stock/stock_book.h"
#include "stock/stock_repository.h"
#include "stock/stock_routes.h"
#include "xlsx/sheet_writer.h"

namespace tovrel::stock {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// Reads an optional text field, with a limit of 200 passed to http::optional_text, and trims it.
// An absent field and one holding only blanks both come back as an empty string, so every caller
// treats "not given" and "given empty" alike: no filter.
Result<std::string> filter_text(const json& body, std::string_view key) {
  auto text = http::optional_text(body, key, 200);
  if (!text) return text.error();
  return *text ? http::trim(**text) : std::string();
}

// An empty or absent field is an error only when `required`; otherwise it stands for today's local
// day. Only the first ten characters are parsed, so text after the day is ignored. The day is
// returned as Date::to_string renders it, not as it was sent.
Result<std::string> day_field(const json& body, std::string_view key, bool required) {
  auto text = filter_text(body, key);
  if (!text) return text.error();
  if (text->empty()) {
    if (required) return invalid(tr("缺少日期 ", "Missing date ") + std::string(key));
    return today_local().to_string();
  }
  auto day = Date::parse(text->substr(0, 10));
  if (!day) return invalid(tr("日期格式应为 YYYY-MM-DD：", "A date is written YYYY-MM-DD: ") + *text);
  return day->to_string();
}

// Multiplies a quantity by a cent amount for every value figure on these pages. It returns 0 when
// the product overflows 64 bits or lies outside ±Money::kMaxCents, so 0 means either a true zero
// or an out-of-range product. For example, 3 units at 250 cents give 750.
std::int64_t times(std::int64_t quantity, std::int64_t cents) {
  std::int64_t out = 0;
  if (__builtin_mul_overflow(quantity, cents, &out) || out > Money::kMaxCents || out < -Money::kMaxCents) return 0;
  return out;
}

// ---- inventory value ----

struct ValueRow {
  // One row of the inventory value list or export. All money fields are cents, and `quantity` is
  // the unit count that `total` values.
  std::string sku, name, remark;
  std::int64_t quantity = 0, inbound = 0, fulfillable = 0, reserved = 0;
  // The unit cost in cents, taken from the cost book on the chosen day, else the product's CNY
  // cost. It is empty when neither exists, which leaves `total` at 0 and sets the "No unit cost"
  // remark.
  std::optional<std::int64_t> price;
  // `in_transit` holds units while rows are gathered and cents once the final loop prices it.
  // `first_leg` is filled only on FBA rows, and `payable` only on own-warehouse rows for today.
  std::int64_t total = 0, other = 0, in_transit = 0, payable = 0, first_leg = 0;
};

// `today` records whether `day` is the local today. For own warehouses it decides whether the
// inbound, in-transit and payable figures are kept and shown. `group` is compared with an FBA
// location's shop id written as text.
struct ValueQuery {
  bool fba = false, today = true;
  std::string day, sku, warehouse, group, marketplace;
};

// `byday` defaults to today when it is absent or blank. The four text filters are read through a
// table of key and destination pairs; an empty one means that filter is not applied.
Result<ValueQuery> read_value_query(const json& body, bool fba) {
  ValueQuery q;
  q.fba = fba;
  auto day = day_field(body, "byday", false);
  if (!day) return day.error();
  q.day = *day;
  q.today = q.day == today_local().to_string();
  for (auto [key, into] : {std::pair{"sku", &q.sku}, std::pair{"warehouseid", &q.warehouse}, std::pair{"groupid", &q.group},
                           std::pair{"marketplaceid", &q.marketplace}}) {
    auto text = filter_text(body, key);
    if (!text) return text.error();
    *into = *text;
  }
  return q;
}

// A case-insensitive substring test that lowercases each byte of both strings with ::tolower
// before searching. An empty `part` matches every text, so an unset SKU filter lets every row
// through.
bool contains(const std::string& text, const std::string& part) {
  if (part.empty()) return true;
  std::string a = text, b = part;
  std::transform(a.begin(), a.end(), a.begin(), ::tolower);
  std::transform(b.begin(), b.end(), b.begin(), ::tolower);
  return a.find(b) != std::string::npos;
}

// Builds every row of one value page from the kept books, for own warehouses or for FBA.
// Own-warehouse rows are keyed by SKU alone, so a SKU's stock in all matching warehouses adds up
// into one row. FBA rows are keyed by store, marketplace and platform SKU, and Amazon's latest
// report up to the day replaces the kept count. The result is ordered by those map keys, and rows
// with nothing to show are dropped.
Result<std::vector<ValueRow>> value_rows(db::Sql& sql, std::int64_t org_id, const ValueQuery& q) {
  auto books = kept_books(sql, org_id);
  if (!books) return books.error();
  // Every location's stock of every SKU at the end of `q.day`, read from the book's running sums.
  const Levels levels = books->stock->on(q.day);
  const CostBook* book = books->costs.get();
  auto products = product_infos(sql, org_id);
  if (!products) return products.error();
  // Finds the unit cost for valuing stock: the cost book's cost on the chosen day first, then the
  // product's CNY cost. It is empty when neither exists.
  auto unit_of = [&](const std::string& sku) -> std::optional<std::int64_t> {
    if (auto cost = book->unit_cost(sku, q.day)) return cost;
    auto it = products->find(sku);
    return it == products->end() ? std::nullopt : it->second.cny_cost_cents;
  };
  auto name_of = [&](const std::string& sku) {
    auto it = products->find(sku);
    return it == products->end() ? std::string() : it->second.name;
  };

  std::map<std::string, ValueRow> rows;  // by the shown SKU (and location on FBA)
  std::string warehouse = q.warehouse;
  if (!warehouse.empty()) {
    // The picker sends the warehouse's id; a code is taken as well.
    auto found = sql.query_one("SELECT warehouse_code FROM warehouses WHERE org_id = ? AND (CAST(id AS TEXT) = ? OR warehouse_code = ?)",
                               org_id, warehouse, warehouse);
    if (!found) return found.error();
    // When no warehouse matches, the text is kept as sent, so an unknown id matches own stock only
    // if some warehouse code equals it.
    if (*found) warehouse = (*found)->text(0);
  }
  if (!q.fba) {
    // Amounts still owed, by warehouse code and SKU. They are read only for today, so a past day
    // starts with an empty map.
    std::map<std::pair<std::string, std::string>, std::int64_t> payable;
    if (q.today) {
      auto owed = procurement_payable(sql, org_id);
      if (!owed) return owed.error();
      payable = std::move(*owed);
    }
    // Payables go in before stock, so a SKU that is owed for but has no stock record still gets a
    // row.
    for (const auto& [at, cents] : payable) {
      const auto& [code, sku] = at;
      if ((!warehouse.empty() && code != warehouse) || !contains(sku, q.sku)) continue;
      rows[sku].sku = sku;
      rows[sku].payable += cents;
    }
    for (const auto& [key, level] : levels) {
      const auto& [location, sku] = key;
      if (location.fba() || (!warehouse.empty() && location.warehouse_code != warehouse) || !contains(sku, q.sku)) continue;
      ValueRow& row = rows[sku];
      row.sku = sku;
      row.quantity += level.quantity;
      row.inbound += level.inbound;
      row.in_transit += level.in_transit;  // units until priced below
      // The unit's other cost is the integer quotient of the running cents over the running units.
      // For example, 1000 cents over 3 units gives 333 a unit, and 5 units on hand give 1665.
      if (level.other_units > 0) row.other += times(level.quantity, level.other_cents / level.other_units);
    }
  } else {
    // The platform SKU a store's marketplace sells the local SKU under.
    std::map<std::tuple<std::int64_t, std::string, std::string>, std::string> platform;
    auto listed = sql.each_row(
        [&](const db::Row& r) -> Result<void> {
          // emplace keeps the first listing for a key, and the query reads listings by ascending
          // id, so the oldest listing names the platform SKU.
          platform.emplace(std::tuple{r.integer(0), r.text(1), r.text(2)}, r.text(3));
          return {};
        },
        "SELECT shop_id, marketplace_code, local_sku, platform_sku FROM listings WHERE org_id = ? ORDER BY id", org_id);
    if (!listed) return listed.error();
    // What Amazon's inventory report said on the latest day up to the chosen one wins over our own count.
    // That day is looked up once per store marketplace and only its rows are read (the cross join
    // keeps SQLite from starting at the reports): asked of every kept row, it took seconds once a
    // store had a few hundred days' reports.
    std::map<std::tuple<std::int64_t, std::string, std::string>, std::array<std::int64_t, 3>> reported;
    auto snapshots = sql.each_row(
        [&](const db::Row& r) -> Result<void> {
          reported[{r.integer(0), r.text(1), r.text(2)}] = {r.integer(3), r.integer(4), r.integer(5)};
          return {};
        },
        "SELECT s.shop_id, s.marketplace_code, s.msku, s.fulfillable, s.reserved, s.inbound FROM shop_marketplaces m"
        " CROSS JOIN fba_inventory_snapshots s WHERE m.org_id = ? AND s.org_id = m.org_id AND s.shop_id = m.shop_id"
        " AND s.marketplace_code = m.marketplace_code AND s.snapshot_day = (SELECT MAX(x.snapshot_day) FROM fba_inventory_snapshots x"
        " WHERE x.org_id = m.org_id AND x.shop_id = m.shop_id AND x.marketplace_code = m.marketplace_code AND x.snapshot_day <= ?)",
        org_id, q.day);
    if (!snapshots) return snapshots.error();
    for (const auto& [key, level] : levels) {
      const auto& [location, sku] = key;
      if (!location.fba()) continue;
      if ((!q.group.empty() && std::to_string(location.shop_id) != q.group) || (!q.marketplace.empty() && location.marketplace_code != q.marketplace))
        continue;
      auto p = platform.find({location.shop_id, location.marketplace_code, sku});
      // A local SKU with no listing for that store and marketplace is shown under its own code.
      const std::string msku = p == platform.end() ? sku : p->second;
      if (!contains(msku, q.sku)) continue;
      // The unit-separator byte joins the key parts. The same platform SKU in two stores or
      // marketplaces therefore stays in two rows, and it cannot run into a neighbouring part.
      ValueRow& row = rows[std::to_string(location.shop_id) + "\x1f" + location.marketplace_code + "\x1f" + msku];
      row.sku = msku;
      row.name = name_of(sku);
      row.price = unit_of(sku);
      auto said = reported.find({location.shop_id, location.marketplace_code, msku});
      // Each report used here is erased, so what remains after this loop are SKUs Amazon reported
      // but the book has no stock for.
      if (said != reported.end()) {
        row.fulfillable = said->second[0], row.reserved = said->second[1], row.inbound = said->second[2];
        reported.erase(said);
      } else {
        // Without a report, the kept count stands in, raised to 0 when negative; `reserved` stays
        // 0.
        row.fulfillable = std::max<std::int64_t>(level.quantity, 0), row.inbound = level.inbound;
      }
      // Only fulfillable units are valued on FBA; reserved and inbound units are shown but priced
      // nowhere.
      row.quantity = row.fulfillable;
      // First-leg freight is valued like other cost: integer cents per unit times the units
      // valued.
      if (level.freight_units > 0) row.first_leg = times(row.quantity, level.freight_cents / level.freight_units);
    }
    // SKUs Amazon reported that we keep no stock records of.
    std::map<std::tuple<std::int64_t, std::string, std::string>, std::string> local_of;  // by store, marketplace, platform SKU
    // Inverts the listings so a reported platform SKU can find its local SKU for name and cost.
    // When two local SKUs share one platform SKU, the last in key order wins. The map is built
    // only when some reports are left over.
    if (!reported.empty())
      for (const auto& [k, m] : platform) local_of[{std::get<0>(k), std::get<1>(k), m}] = std::get<2>(k);
    for (const auto& [key, said] : reported) {
      const auto& [shop, marketplace, msku] = key;
      if ((!q.group.empty() && std::to_string(shop) != q.group) || (!q.marketplace.empty() && marketplace != q.marketplace) || !contains(msku, q.sku))
        continue;
      auto named = local_of.find(key);
      const std::string local = named == local_of.end() ? msku : named->second;
      ValueRow& row = rows[std::to_string(shop) + "\x1f" + marketplace + "\x1f" + msku];
      // The name and cost come from the local SKU when a listing maps it; otherwise the platform
      // SKU itself is looked up.
      row.sku = msku, row.name = name_of(local), row.price = unit_of(local);
      row.fulfillable = said[0], row.reserved = said[1], row.inbound = said[2], row.quantity = said[0];
    }
  }
  std::vector<ValueRow> out;
  for (auto& [key, row] : rows) {
    // What is on its way and still to be paid is today's question; a past day shows its stock alone.
    if (!q.fba && !q.today) row.inbound = row.in_transit = row.payable = 0;
    if (!q.fba) {
      row.name = name_of(row.sku);
      row.price = unit_of(row.sku);
      // Turns in-transit units into cents at the unit cost, or 0 when there is no cost.
      row.in_transit = row.price ? times(row.in_transit, *row.price) : 0;
    }
    // A row whose only figures are other cost or first-leg freight is dropped as well, since
    // neither is checked here.
    if (row.quantity == 0 && row.inbound == 0 && row.in_transit == 0 && row.payable == 0 && row.reserved == 0) continue;
    row.total = row.price ? times(row.quantity, *row.price) : 0;
    if (!row.price) row.remark = tr("没有成本价", "No unit cost");
    out.push_back(std::move(row));
  }
  return out;
}

// Keys are fixed by the page that reads them, and money goes out as Money text. FBA adds its
// report columns and first-leg freight. Own warehouses add inbound, in-transit value and payable
// only for today, so a past day's rows lack those keys altogether.
json value_json(const ValueRow& r, const ValueQuery& q) {
  json out = {{"sku", r.sku}, {"name", r.name}, {"quantity", r.quantity}, {"totalprice", Money{r.total}.to_string()},
              {"otherFeer", Money{r.other}.to_string()}, {"remark", r.remark}};
  out["price"] = r.price ? json(Money{*r.price}.to_string()) : json(nullptr);
  if (q.fba) {
    out["fulfillable"] = r.fulfillable, out["reserved"] = r.reserved, out["inbound"] = r.inbound;
    out["firstLegCharges"] = Money{r.first_leg}.to_string();
  } else if (q.today) {
    out["inbound"] = r.inbound;
    out["inpasscost"] = Money{r.in_transit}.to_string();
    out["inpasspay"] = Money{r.payable}.to_string();
  }
  return out;
}

// Totals are taken over every row, not only the page shown. They are formatted through value_json
// so they keep the same keys and rules. The per-SKU keys are then removed, price included.
json summary_json(const std::vector<ValueRow>& rows, const ValueQuery& q) {
  ValueRow sum;
  for (const auto& r : rows) {
    sum.quantity += r.quantity, sum.inbound += r.inbound, sum.fulfillable += r.fulfillable, sum.reserved += r.reserved;
    sum.total += r.total, sum.other += r.other, sum.in_transit += r.in_transit, sum.payable += r.payable, sum.first_leg += r.first_leg;
  }
  json out = value_json(sum, q);
  for (const char* key : {"sku", "name", "remark", "price"}) out.erase(key);
  return out;
}

// All rows are built and then sliced for the page in memory, so every page costs as much as the
// whole list. `total` is the full row count.
void handle_value_list(bool fba, const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto paging = http::read_paging(*body, {.page_key = "currentpage", .size_key = "pagesize", .default_size = 20, .max_size = 200});
  if (!paging) return http::reply_error(res, paging.error());
  auto q = read_value_query(*body, fba);
  if (!q) return http::reply_error(res, q.error());
  auto rows = value_rows(db, caller.org_id, *q);
  if (!rows) return http::reply_error(res, rows.error());
  json records = json::array();
  // The offset is capped at the row count, so a page past the end returns an empty `records`
  // rather than failing.
  const auto from = static_cast<std::size_t>(std::min<std::int64_t>(paging->offset(), rows->size()));
  const auto to = std::min(rows->size(), from + static_cast<std::size_t>(paging->size));
  for (std::size_t i = from; i < to; ++i) records.push_back(value_json((*rows)[i], *q));
  // The totals ride on the first record of page 1 only; an empty first page carries none.
  if (paging->page == 1 && !records.empty()) records[0]["summary"] = summary_json(*rows, *q);
  http::reply_json(res, 200, {{"records", std::move(records)}, {"total", rows->size()}});
}

void handle_value_export(bool fba, const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto q = read_value_query(*body, fba);
  if (!q) return http::reply_error(res, q.error());
  auto rows = value_rows(db, caller.org_id, *q);
  if (!rows) return http::reply_error(res, rows.error());
  // The header columns are pushed in the same order as the cells below. Adding or moving a column
  // means changing both lists in step.
  std::vector<xlsx::Column> columns{{tr("名称", "Name"), 24}, {"SKU", 20}};
  const bool today_columns = !fba && q->today;
  if (fba)
    for (auto h : {tr("可用库存", "Fulfillable stock"), tr("预留库存", "Reserved stock"), tr("待入库库存", "Inbound stock")})
      columns.push_back({h, 14});
  columns.push_back({fba ? tr("总库存(可用)", "Total stock (available)") : tr("库存（可用+待出库）", "Stock (available + pending outbound)"), 16});
  if (today_columns) columns.push_back({tr("待入库库存", "Inbound stock"), 14});
  columns.push_back({fba ? tr("采购单价(￥)", "Procurement unit price (¥)") : tr("采购成本单价(￥)", "Procurement unit cost (¥)"), 16});
  columns.push_back({tr("总货值(￥)", "Total value (¥)"), 16});
  if (today_columns)
    for (auto h : {tr("在途货值(￥)", "In-transit value (¥)"), tr("采购待付款(￥)", "Procurement payable (¥)")}) columns.push_back({h, 16});
  columns.push_back({fba ? tr("其它费用(￥)", "Other fees (¥)") : tr("其它成本(￥)", "Other cost (¥)"), 14});
  if (fba) columns.push_back({tr("头程运费(￥)", "First-leg shipping fee (¥)"), 16});
  columns.push_back({tr("备注", "Remark"), 20});
  auto sheet = xlsx::SheetWriter::create(fba ? tr("FBA仓货值", "FBA warehouse value") : tr("本地仓货值", "Local warehouse value"), columns);
  if (!sheet) return http::reply_error(res, sheet.error());
  for (const auto& r : *rows) {
    // Cells follow the header built above, one for one, under the same `fba` and `today_columns`
    // conditions.
    std::vector<xlsx::Cell> cells{r.name, r.sku};
    if (fba) cells.insert(cells.end(), {r.fulfillable, r.reserved, r.inbound});
    cells.push_back(r.quantity);
    if (today_columns) cells.push_back(r.inbound);
    // A blank cell stands for an unknown unit cost, so the sheet shows no price rather than 0.
    cells.push_back(r.price ? xlsx::Cell{Money{*r.price}} : xlsx::Cell{});
    cells.push_back(Money{r.total});
    if (today_columns) cells.insert(cells.end(), {Money{r.in_transit}, Money{r.payable}});
    cells.push_back(Money{r.other});
    if (fba) cells.push_back(Money{r.first_leg});
    cells.push_back(r.remark);
    // The first row that fails to write ends the request with that error, and no file is sent.
    if (auto ok = (*sheet)->add_row(cells); !ok) return http::reply_error(res, ok.error());
  }
  auto file = (*sheet)->finish();
  if (!file) return http::reply_error(res, file.error());
  http::reply_file(res, *file, xlsx::kContentType,
                   fba ? tr("FBA仓货值.xlsx", "FBA warehouse value.xlsx") : tr("本地仓货值.xlsx", "Local warehouse value.xlsx"));
}

// ---- batch cost, adjustments, diagnosis ----

void handle_batches(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto paging = http::read_paging(*body, {.page_key = "page", .size_key = "limit", .default_size = 20, .max_size = 200});
  if (!paging) return http::reply_error(res, paging.error());
  auto search = filter_text(*body, "search");
  if (!search) return http::reply_error(res, search.error());
  // The summary covers every batch matching the search; the page holds only its own slice.
  auto summary = batch_summary(db, caller.org_id, *search);
  if (!summary) return http::reply_error(res, summary.error());
  auto page = batch_page(db, caller.org_id, *search, *paging);
  if (!page) return http::reply_error(res, page.error());
  json records = json::array();
  for (const auto& b : *page) {
    json r = {{"batchNo", b.batch_no}, {"skuCode", b.sku}, {"skuName", b.name}, {"quantity", b.quantity},
              {"warehouseCode", b.warehouse_code}, {"inboundTime", b.inbound_day}};
    r["expiryDate"] = b.expiry_day.empty() ? json(nullptr) : json(b.expiry_day);
    // `unit_cents` from batch_page already includes the batch's other cost. The row value is
    // quantity times that, or 0 when the batch has no purchase cost.
    r["unitCost"] = b.unit_cents ? json(Money{*b.unit_cents}.to_string()) : json(nullptr);
    r["value"] = Money{b.unit_cents ? times(b.quantity, *b.unit_cents) : 0}.to_string();
    records.push_back(std::move(r));
  }
  http::reply_json(res, 200,
                   {{"records", std::move(records)},
                    {"summary", {{"batches", summary->batches}, {"quantity", summary->quantity}, {"value", Money{summary->value_cents}.to_string()}}}});
}

void handle_adjustments(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto paging = http::read_paging(*body, {.page_key = "page", .size_key = "limit", .default_size = 20, .max_size = 200});
  if (!paging) return http::reply_error(res, paging.error());
  auto search = filter_text(*body, "skuCode");
  if (!search) return http::reply_error(res, search.error());
  auto type = filter_text(*body, "adjustmentType");
  if (!type) return http::reply_error(res, type.error());
  auto total = count_adjustments(db, caller.org_id, *search, *type);
  if (!total) return http::reply_error(res, total.error());
  auto page = adjustment_page(db, caller.org_id, *search, *type, *paging);
  if (!page) return http::reply_error(res, page.error());
  json records = json::array();
  for (const auto& a : *page) {
    json r = {{"id", a.id}, {"skuCode", a.sku}, {"adjustmentType", a.type}, {"amount", Money{a.amount_cents}.to_string()},
              {"reason", a.reason}, {"effectiveDate", a.effective_day}, {"updatedAt", local_time_text(a.updated_at)}};
    // An adjustment saved without a currency returns null here rather than an empty code.
    r["currencyCode"] = a.currency.empty() ? json(nullptr) : json(a.currency);
    records.push_back(std::move(r));
  }
  http::reply_json(res, 200, {{"records", std::move(records)}, {"total", *total}});
}

void handle_save_adjustment(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  CostAdjustment a;
  auto id = http::optional_id(*body, "id");
  if (!id) return http::reply_error(res, id.error());
  // An id of 0, or no id at all, makes save_adjustment insert a new adjustment instead of updating
  // one.
  a.id = id->value_or(0);
  auto sku = http::required_text(*body, "skuCode", 100);
  if (!sku) return http::reply_error(res, sku.error());
  a.sku = http::trim(*sku);
  if (a.sku.empty()) return http::reply_error(res, invalid(tr("SKU 编码不能为空", "The SKU code cannot be blank")));
  auto type = http::required_text(*body, "adjustmentType", 20);
  if (!type) return http::reply_error(res, type.error());
  if (*type != "opening" && *type != "manual")
    return http::reply_error(res, invalid(tr("调整类型应为 opening 或 manual", "The type is opening or manual")));
  a.type = *type;
  if (!body->contains("amount")) return http::reply_error(res, invalid(tr("缺少调整金额", "The amount is missing")));
  auto amount = Money::from_json((*body)["amount"]);
  if (!amount) return http::reply_error(res, amount.error());
  // A zero amount is refused; a negative one is accepted.
  if (amount->cents == 0) return http::reply_error(res, invalid(tr("调整金额不能为 0", "The amount cannot be 0")));
  a.amount_cents = amount->cents;
  auto currency = filter_text(*body, "currencyCode");
  if (!currency) return http::reply_error(res, currency.error());
  if (!currency->empty()) {
    // The code is checked and normalized by currency_code before it is stored.
    auto code = tovrel::currency_code(*currency);
    if (!code) return http::reply_error(res, code.error());
    a.currency = *code;
  }
  auto reason = http::optional_text(*body, "reason", 500);
  if (!reason) return http::reply_error(res, reason.error());
  a.reason = reason->value_or("");
  auto day = day_field(*body, "effectiveDate", true);
  if (!day) return http::reply_error(res, day.error());
  a.effective_day = *day;
  // Refused now rather than leaving the adjustment out of every cost later.
  if (!a.currency.empty() && a.currency != "CNY") {
    // The converted amount is discarded; only the success of the conversion on the effective day
    // matters. The parse cannot fail here because day_field already produced that text.
    auto converted = rates::convert(db, caller.org_id, *amount, a.currency, "CNY", *Date::parse(a.effective_day));
    if (!converted) return http::reply_error(res, converted.error());
  }
  auto saved = save_adjustment(db, caller.org_id, a, now_ms());
  if (!saved) return http::reply_error(res, saved.error());
  http::reply_json(res, 200, {{"id", *saved}});
}

void handle_diagnosis(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto limit = http::optional_integer(*body, "limit");
  if (!limit) return http::reply_error(res, limit.error());
  // `limit` caps only the listed issues; the counts in the summary cover every issue found.
  const std::int64_t n = limit->value_or(200);
  if (n < 1 || n > 1000) return http::reply_error(res, invalid(tr("limit 应在 1 到 1000 之间", "limit is between 1 and 1000")));
  auto found = diagnose(db, caller.org_id, today_local().to_string(), static_cast<std::size_t>(n));
  if (!found) return http::reply_error(res, found.error());
  json issues = json::array();
  for (const auto& i : found->issues) {
    json r = {{"type", i.type}, {"skuCode", i.sku}, {"skuName", i.name}, {"message", i.message}};
    r["costPrice"] = i.cost_cents ? json(Money{*i.cost_cents}.to_string()) : json(nullptr);
    r["quantity"] = i.quantity ? json(*i.quantity) : json(nullptr);
    issues.push_back(std::move(r));
  }
  // The total counts every issue of all four kinds, even those left out of the list by `limit`.
  const std::int64_t total = found->missing + found->negative + found->batches + found->sold;
  http::reply_json(res, 200,
                   {{"issues", std::move(issues)},
                    {"summary",
                     {{"missingCost", found->missing}, {"negativeCost", found->negative}, {"batchWithoutCost", found->batches},
                      {"soldWithoutCost", found->sold}, {"total", total}}}});
}

// ---- movements and method ----

void handle_add_movement(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  NewMovement m;
  auto sku = http::required_text(*body, "skuCode", 100);
  if (!sku) return http::reply_error(res, sku.error());
  m.sku = http::trim(*sku);
  auto kind = http::required_text(*body, "kind", 20);
  if (!kind) return http::reply_error(res, kind.error());
  if (*kind != "opening" && *kind != "adjustment")
    return http::reply_error(res, invalid(tr("移动类型应为 opening 或 adjustment", "The kind is opening or adjustment")));
  m.kind = *kind;
  auto warehouse = filter_text(*body, "warehouseCode");
  if (!warehouse) return http::reply_error(res, warehouse.error());
  auto shop = http::optional_id(*body, "shopId");
  if (!shop) return http::reply_error(res, shop.error());
  auto marketplace = filter_text(*body, "marketplaceCode");
  if (!marketplace) return http::reply_error(res, marketplace.error());
  // Accepts a warehouse code alone, or a store and a marketplace with no warehouse. A warehouse
  // sent with only one of store or marketplace also passes; it is stored as an own-warehouse
  // movement and the other field is dropped. For example, warehouseCode "W1" with shopId 7 and
  // marketplaceCode "DE" is refused.
  if (warehouse->empty() == (!*shop || marketplace->empty()))
    return http::reply_error(res, invalid(tr("请给出仓库编码，或店铺与站点（FBA）之一", "Give a warehouse code, or a store and marketplace (FBA), not both")));
  m.location = warehouse->empty() ? Location{"", **shop, *marketplace} : Location{*warehouse, 0, ""};
  auto quantity = http::optional_integer(*body, "quantity");
  if (!quantity) return http::reply_error(res, quantity.error());
  // The quantity must be present and non-zero. Opening stock must be positive, while an adjustment
  // may go either way.
  if (!*quantity || **quantity == 0 || (m.kind == "opening" && **quantity < 0))
    return http::reply_error(res, invalid(tr("数量应为非零整数（期初为正）", "The quantity is a whole number other than 0 (positive for opening stock)")));
  m.quantity = **quantity;
  // unitCost is optional, and an explicit null counts as not given.
  if (body->contains("unitCost") && !(*body)["unitCost"].is_null()) {
    auto cost = Money::from_json((*body)["unitCost"]);
    if (!cost) return http::reply_error(res, cost.error());
    m.unit_cents = cost->cents;
  }
  auto day = day_field(*body, "day", true);
  if (!day) return http::reply_error(res, day.error());
  m.day = *day;
  auto remark = http::optional_text(*body, "remark", 500);
  if (!remark) return http::reply_error(res, remark.error());
  m.remark = remark->value_or("");
  // Only an FBA store is checked to exist here; a warehouse code is stored as sent.
  if (m.location.fba()) {
    auto known = db.query_one("SELECT 1 FROM shops WHERE org_id = ? AND id = ?", caller.org_id, m.location.shop_id);
    if (!known) return http::reply_error(res, known.error());
    if (!*known) return http::reply_error(res, not_found(tr("店铺不存在", "The store does not exist")));
  }
  // A movement that lowers stock is refused by add_movement when it would take the location below
  // zero on any day from its own day on.
  auto made = add_movement(db, caller.org_id, m, now_ms());
  if (!made) return http::reply_error(res, made.error());
  http::reply_json(res, 200, {{"id", *made}});
}

void handle_method(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto name = http::optional_text(*body, "method", 40);
  if (!name) return http::reply_error(res, name.error());
  // With `method` given, the costing method is changed first; either way the reply carries the
  // method as stored afterwards.
  if (*name) {
    auto method = parse_method(**name);
    if (!method) return http::reply_error(res, invalid(tr("计价方法应为 moving_average 或 fifo", "The method is moving_average or fifo")));
    if (auto ok = set_costing_method(db, caller.org_id, *method); !ok) return http::reply_error(res, ok.error());
  }
  auto method = costing_method(db, caller.org_id);
  if (!method) return http::reply_error(res, method.error());
  http::reply_json(res, 200, {{"method", std::string(method_name(*method))}});
}

}  // namespace

void register_stock_routes(http::Router& router, db::Db& db) {
  // Every handler captures `db` by reference, so the Db passed in must outlive the router that
  // holds these handlers.
  auto bind = [&db](auto handler) {
    return [&db, handler](const Request& req, Response& res, const Caller& caller) { handler(req, res, caller, db); };
  };
  // Builds one handler for each of the four inventory value routes, choosing own warehouses or
  // FBA, and list or export.
  auto value = [&db](bool fba, bool export_file) {
    return [&db, fba, export_file](const Request& req, Response& res, const Caller& caller) {
      export_file ? handle_value_export(fba, req, res, caller, db) : handle_value_list(fba, req, res, caller, db);
    };
  };
  router.post("finance/erp/inventory/report/inventoryCost", value(false, false));
  router.post("finance/erp/inventory/report/inventoryCostExport", value(false, true));
  router.post("finance/erp/inventory/report/inventoryCostFBA", value(true, false));
  router.post("finance/erp/inventory/report/inventoryCostFBAExport", value(true, true));
  router.post("finance/cost/batch-cost/list", bind(handle_batches));
  router.post("finance/cost/opening-adjustment/list", bind(handle_adjustments));
  router.post("finance/cost/opening-adjustment/save", bind(handle_save_adjustment));
  router.post("finance/cost/diagnosis/list", bind(handle_diagnosis));
  router.post("finance/cost/stock-movements/save", bind(handle_add_movement));
  router.post("finance/cost/costing-method", bind(handle_method));
}

}  // namespace tovrel::stock
