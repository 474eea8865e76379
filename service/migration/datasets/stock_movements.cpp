// Opening stock and counted stock corrections, at an own warehouse or a store's FBA marketplace.
// Both go through the stock area's insert, which refuses a movement that takes a location below zero.
#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"
#include "stock/stock_repository.h"

namespace tovrel::migration {

namespace {

// The location a row names: a warehouse code, or a store and its marketplace (by id or country).
Result<std::optional<stock::Location>> location_of(db::Sql& sql, std::int64_t org_id, const nlohmann::json& d) {
  // A warehouse code takes precedence: when one is given, the store and marketplace cells are not
  // consulted. An empty optional means no such location, while a Result error means the query
  // failed.
  if (!text_of(d, "warehouseCode").empty()) {
    auto found = sql.query_one("SELECT 1 FROM warehouses WHERE org_id = ? AND warehouse_code = ?", org_id, text_of(d, "warehouseCode"));
    if (!found) return found.error();
    if (!*found) return std::optional<stock::Location>();
    return std::optional<stock::Location>(stock::Location{text_of(d, "warehouseCode"), 0, ""});
  }
  // The marketplace cell may hold either the marketplace code or the country code.
  auto market = sql.query_one(
      "SELECT s.id, m.marketplace_code FROM shops s JOIN shop_marketplaces m ON m.shop_id = s.id AND m.org_id = s.org_id"
      " WHERE s.org_id = ? AND s.shop_name = ? AND (m.marketplace_code = ? OR m.country_code = ?)",
      org_id, text_of(d, "store"), text_of(d, "marketplace"), text_of(d, "marketplace"));
  if (!market) return market.error();
  if (!*market) return std::optional<stock::Location>();
  // The stored marketplace is always the code from shop_marketplaces, even when the row named a
  // country.
  return std::optional<stock::Location>(stock::Location{"", (*market)->integer(0), (*market)->text(1)});
}

template <bool Opening>
Result<Verdict> check(db::Sql& sql, const Scope& s, const nlohmann::json& d) {
  // Refuses when the warehouse presence equals the store-and-marketplace absence. A warehouse with
  // both store and marketplace is refused, and so is neither. A warehouse with only a store
  // passes, and location_of then uses the warehouse.
  if (text_of(d, "warehouseCode").empty() == (text_of(d, "store").empty() || text_of(d, "marketplace").empty()))
    return refuse(tr("请填写仓库编码，或店铺与站点（FBA）之一", "Give a warehouse code, or a store and marketplace (FBA), not both"));
  auto at = location_of(sql, s.org_id, d);
  if (!at) return at.error();
  if (!*at) return refuse(tr("仓库或店铺站点不存在", "No such warehouse, or store and marketplace"));
  const std::int64_t quantity = std::stoll(text_of(d, "quantity"));
  // Adjustments may be negative but never 0; opening stock must be above 0.
  if (quantity == 0 || (Opening && quantity < 0)) return refuse(tr("数量须为非零整数（期初为正）", "The quantity must not be 0 (and above 0 for opening stock)"));
  return accept();
}

// The location is resolved again at insert time, and one that has disappeared since the check is
// reported as changed data. For adjustments, the dataset defines no unitCost field.
template <bool Opening>
Result<std::vector<std::int64_t>> insert(db::Sql& sql, const Scope& s, const std::vector<nlohmann::json>& rows, std::int64_t now) {
  return insert_each(rows, [&](const nlohmann::json& d) -> Result<std::int64_t> {
    auto at = location_of(sql, s.org_id, d);
    if (!at) return at.error();
    if (!*at) return data_changed();
    return stock::insert_movement(sql, s.org_id,
                                  {text_of(d, "sku"), Opening ? "opening" : "adjustment", **at, text_of(d, "day"), text_of(d, "remark"),
                                   std::stoll(text_of(d, "quantity")), cents_of(d, "unitCost")},
                                  now);
  });
}

// Filters by kind, so each dataset shows only its own movements. Rows at an own warehouse get an
// empty store name through the LEFT JOIN and COALESCE.
template <bool Opening>
Result<void> each_current(db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
  return sql.each_row(
      [&](const db::Row& r) {
        std::vector<std::string> cells{"M" + std::to_string(r.integer(0)), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5),
                                       std::to_string(r.integer(6))};
        // The unit cost cell exists only for opening stock, which keeps the cells aligned with
        // fields(true) and fields(false).
        if (Opening) cells.push_back(r.is_null(7) ? std::string() : Money{r.integer(7)}.to_string());
        cells.push_back(r.text(8));
        return visit(cells);
      },
      "SELECT m.id, m.sku, m.warehouse_code, COALESCE(s.shop_name, ''), m.marketplace_code, m.day, m.quantity, m.unit_cost_cents, m.remark"
      " FROM stock_movements m LEFT JOIN shops s ON s.id = m.shop_id AND s.org_id = m.org_id WHERE m.org_id = ? AND m.kind = ?"
      " ORDER BY m.day, m.id",
      org_id, Opening ? "opening" : "adjustment");
}

// unitCost is added only for opening stock, and it goes before remark so the order matches
// each_current's cells. The warehouse, store and marketplace fields are all optional; check
// decides which combination is required.
std::vector<FieldDef> fields(bool opening) {
  std::vector<FieldDef> out{source_id_field(),
                            field("sku", "SKU", "SKU", true, FieldKind::text, {"本地 SKU", "local sku"}),
                            field("warehouseCode", "仓库编码", "Warehouse code", false, FieldKind::text, {"仓库", "warehouse"}),
                            field("store", "店铺", "Store", false, FieldKind::text, {"店铺名称", "shop"}),
                            field("marketplace", "站点", "Marketplace", false, FieldKind::text, {"国家", "country", "site"}),
                            field("day", "日期", "Date", true, FieldKind::day, {opening ? "期初日期" : "调整日期", "date"}),
                            field("quantity", "数量", "Quantity", true, FieldKind::integer, {"qty"})};
  if (opening) out.push_back(field("unitCost", "单位成本", "Unit cost", false, FieldKind::money, {"成本单价", "cost"}));
  out.push_back(field("remark", "备注", "Remark", false, FieldKind::text, {"原因", "reason"}));
  return out;
}

}  // namespace

// Both datasets share the templates; the Opening argument picks the quantity rule, the movement
// kind and whether a unit cost cell exists.
Dataset opening_stock_dataset() {
  DatasetDef def{"opening_stock", "期初库存", "Opening stock", "各仓库（或 FBA 店铺站点）的期初数量与单位成本",
                 "Opening quantity and unit cost per warehouse (or FBA store marketplace)", fields(true)};
  return {std::move(def), {.check = check<true>, .insert = insert<true>, .each_current = each_current<true>}};
}

Dataset stock_movements_dataset() {
  DatasetDef def{"stock_movements", "库存调整", "Stock movements", "盘点等库存数量调整（正数增加、负数减少），库存不能为负",
                 "Counted stock corrections (positive adds, negative removes); stock never goes below zero", fields(false)};
  return {std::move(def), {.check = check<false>, .insert = insert<false>, .each_current = each_current<false>}};
}

}  // namespace tovrel::migration
