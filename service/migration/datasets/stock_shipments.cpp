// Transfers to FBA, one row per SKU of a shipment: from which warehouse, to which store's
// marketplace, shipped and received when (blank: still in transit), and the shipment's first-leg
// freight, which the stock costing shares over its units.
#include <map>

#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"
#include "stock/cost_book.h"
#include "stock/stock_repository.h"

namespace tovrel::migration {

namespace {

// Finds a store's marketplace by store name and marketplace code or country code, returning the
// shop id and marketplace code.
Result<std::optional<db::Row>> marketplace_of(db::Sql& sql, std::int64_t org_id, const nlohmann::json& d) {
  return sql.query_one(
      "SELECT s.id, m.marketplace_code FROM shops s JOIN shop_marketplaces m ON m.shop_id = s.id AND m.org_id = s.org_id"
      " WHERE s.org_id = ? AND s.shop_name = ? AND (m.marketplace_code = ? OR m.country_code = ?)",
      org_id, text_of(d, "store"), text_of(d, "marketplace"), text_of(d, "marketplace"));
}

// Checks run in order: warehouse, store marketplace, positive quantity, date order, freight, then
// the shipment number.
Result<Verdict> check(db::Sql& sql, const Scope& s, const nlohmann::json& d) {
  auto warehouse = sql.query_one("SELECT 1 FROM warehouses WHERE org_id = ? AND warehouse_code = ?", s.org_id, text_of(d, "fromWarehouse"));
  if (!warehouse) return warehouse.error();
  if (!*warehouse) return refuse(tr("仓库不存在：", "No such warehouse: ") + text_of(d, "fromWarehouse"));
  auto market = marketplace_of(sql, s.org_id, d);
  if (!market) return market.error();
  if (!*market) return refuse(tr("店铺或站点不存在：", "No such store or marketplace: ") + text_of(d, "store") + " / " + text_of(d, "marketplace"));
  if (std::stoll(text_of(d, "quantity")) <= 0) return refuse(tr("数量须大于 0", "The quantity must be above 0"));
  // Dates are compared as text, character by character. A blank received date means in transit and
  // skips the test.
  if (!text_of(d, "receivedDate").empty() && text_of(d, "receivedDate") < text_of(d, "shippedDate"))
    return refuse(tr("签收日期早于发货日期", "Received before it was shipped"));
  if (auto freight = cents_of(d, "freight"); freight && *freight < 0) return refuse(tr("头程运费不能为负", "The freight cannot be negative"));
  // Looks only at shipments already in the table, so several lines of one shipment in the same
  // import do not clash with each other.
  auto found = sql.query_one("SELECT 1 FROM stock_shipments WHERE org_id = ? AND shipment_no = ?", s.org_id, text_of(d, "shipmentNo"));
  if (!found) return found.error();
  if (*found) return clash(tr("已有相同单号的货件（不是从此来源导入的）", "A shipment with this number exists and did not come from this source"));
  return accept();
}

Result<std::vector<std::int64_t>> insert(db::Sql& sql, const Scope& s, const std::vector<nlohmann::json>& rows, std::int64_t now) {
  if (auto ok = stock::touch_cost_book(sql, s.org_id); !ok) return ok.error();
  // Both maps live for a single insert call. The first row of a shipment number sets the
  // warehouse, store, dates and freight, and later rows with that number only add lines, so the
  // freight is counted once.
  std::map<std::string, std::int64_t> shipments;  // by number: the row made for the first of its lines
  std::map<std::pair<std::string, std::string>, std::string> leaving;  // warehouse and SKU → the earliest day
  auto ids = insert_each(rows, [&](const nlohmann::json& d) -> Result<std::int64_t> {
    auto it = shipments.find(text_of(d, "shipmentNo"));
    if (it == shipments.end()) {
      auto market = marketplace_of(sql, s.org_id, d);
      if (!market) return market.error();
      if (!*market) return data_changed();
      // A blank received date is stored as NULL, which each_current turns back into an empty cell.
      const std::string received = text_of(d, "receivedDate");
      auto made = sql.query_one(
          "INSERT INTO stock_shipments (org_id, shipment_no, from_warehouse_code, shop_id, marketplace_code, shipped_day, received_day,"
          " freight_cents, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
          s.org_id, text_of(d, "shipmentNo"), text_of(d, "fromWarehouse"), (*market)->integer(0), (*market)->text(1), text_of(d, "shippedDate"),
          received.empty() ? std::optional<std::string>() : std::optional<std::string>(received), cents_of(d, "freight").value_or(0), now);
      if (!made) return made.error();
      it = shipments.emplace(text_of(d, "shipmentNo"), (*made)->integer(0)).first;
    }
    // Every row, including the first of its shipment, adds one line with its SKU and quantity.
    auto line = sql.execute("INSERT INTO stock_shipment_lines (org_id, shipment_id, sku, quantity) VALUES (?, ?, ?, ?)", s.org_id, it->second,
                            text_of(d, "sku"), std::stoll(text_of(d, "quantity")));
    if (!line) return line.error();
    auto& day = leaving[{text_of(d, "fromWarehouse"), text_of(d, "sku")}];
    // Keeps the smallest shipped day per warehouse and SKU, using text comparison.
    if (day.empty() || text_of(d, "shippedDate") < day) day = text_of(d, "shippedDate");
    // Returns the shipment id, so lines of one shipment report the same id.
    return it->second;
  });
  // Stock is checked only after every line exists, from each pair's earliest shipped day. If any
  // check fails, the ids are not returned. The map is ordered by warehouse, then SKU, so the first
  // failing pair in that order is reported.
  if (!ids) return ids;
  for (const auto& [key, day] : leaving)
    if (auto ok = stock::check_never_negative(sql, s.org_id, key.second, stock::Location{key.first, 0, ""}, day); !ok) return ok.error();
  return ids;
}

// Visits one row per shipment line, with "T" plus the line id as source id and the shipment's
// header repeated on each line. Ordering is by shipped day, shipment and line.
Result<void> each_current(db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
  return sql.each_row(
      [&](const db::Row& r) {
        return visit({"T" + std::to_string(r.integer(0)), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.text(6),
                      Money{r.integer(7)}.to_string(), r.text(8), std::to_string(r.integer(9))});
      },
      "SELECT l.id, s.shipment_no, s.from_warehouse_code, p.shop_name, s.marketplace_code, s.shipped_day, COALESCE(s.received_day, ''),"
      " s.freight_cents, l.sku, l.quantity FROM stock_shipment_lines l JOIN stock_shipments s ON s.id = l.shipment_id"
      " JOIN shops p ON p.id = s.shop_id AND p.org_id = s.org_id WHERE l.org_id = ? ORDER BY s.shipped_day, s.id, l.id",
      org_id);
}

}  // namespace

Dataset stock_shipments_dataset() {
  DatasetDef def{"stock_shipments", "FBA 发货", "FBA shipments", "发往 FBA 的货件：单号、发货仓、店铺站点、发货与签收日期、头程运费、SKU 与数量",
                 "Shipments to FBA: number, warehouse, store marketplace, shipped and received dates, first-leg freight, SKU and quantity",
                 {source_id_field(),
                  field("shipmentNo", "货件单号", "Shipment no.", true, FieldKind::text, {"货件号", "shipment id", "shipment"}),
                  field("fromWarehouse", "发货仓", "From warehouse", true, FieldKind::text, {"仓库编码", "warehouse"}),
                  field("store", "店铺", "Store", true, FieldKind::text, {"店铺名称", "shop"}),
                  field("marketplace", "站点", "Marketplace", true, FieldKind::text, {"国家", "country", "site"}),
                  field("shippedDate", "发货日期", "Shipped", true, FieldKind::day, {"发货时间", "ship date"}),
                  field("receivedDate", "签收日期", "Received", false, FieldKind::day, {"签收时间", "received date"}),
                  field("freight", "头程运费", "First-leg freight", false, FieldKind::money, {"运费", "freight cost"}),
                  field("sku", "SKU", "SKU", true, FieldKind::text, {"本地 SKU", "local sku"}),
                  field("quantity", "数量", "Quantity", true, FieldKind::integer, {"发货数量", "qty"})}};
  // The ASCII unit separator joins the shipment number and SKU, so "A" with "BC" and "AB" with "C"
  // give different keys.
  def.natural_key = [](const nlohmann::json& d) { return text_of(d, "shipmentNo") + "\x1f" + text_of(d, "sku"); };
  return {std::move(def), {.check = check, .insert = insert, .each_current = each_current}};
}

}  // namespace tovrel::migration
