// Amazon's FBA inventory report as Amazon writes it, recognised by its own column names: per seller
// SKU on a snapshot day, the fulfillable, reserved and inbound units. The import's seller account is
// the store. A second report of the same day replaces the first's figures.
#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"

namespace tovrel::migration {

namespace {

// Finds the shop whose name is the import's account, joined with a marketplace whose code or
// country code equals the row's marketplace. The result gives the shop id and the shop's own
// marketplace code.
Result<std::optional<db::Row>> marketplace_of(db::Sql& sql, const Scope& s, const nlohmann::json& d) {
  return sql.query_one(
      "SELECT sh.id, m.marketplace_code FROM shops sh JOIN shop_marketplaces m ON m.shop_id = sh.id AND m.org_id = sh.org_id"
      " WHERE sh.org_id = ? AND sh.shop_name = ? AND (m.marketplace_code = ? OR m.country_code = ?)",
      s.org_id, s.account, text_of(d, "marketplace"), text_of(d, "marketplace"));
}

// An absent or empty count is 0. std::stoll throws on text that is not a number, so this relies on
// the preview's integer normalisation.
std::int64_t count_of(const nlohmann::json& d, const char* key) {
  const std::string text = text_of(d, key);
  return text.empty() ? 0 : std::stoll(text);
}

// Refuses the row when the account names no store, or the store lacks the row's marketplace. It
// also refuses a row with any negative quantity, with absent ones read as 0.
Result<Verdict> check(db::Sql& sql, const Scope& s, const nlohmann::json& d) {
  auto market = marketplace_of(sql, s, d);
  if (!market) return market.error();
  if (!*market)
    return refuse(tr("导入账号不是店铺，或店铺没有此站点：", "The import's account is no store, or the store has no such marketplace: ") + s.account +
                  " / " + text_of(d, "marketplace"));
  for (const char* key : {"afn-fulfillable-quantity", "afn-reserved-quantity", "afn-inbound-working-quantity", "afn-inbound-shipped-quantity",
                          "afn-inbound-receiving-quantity"})
    if (count_of(d, key) < 0) return refuse(tr("数量不能为负：", "A quantity cannot be negative: ") + key);
  return accept();
}

// One row at a time in file order. The shop and marketplace are looked up again, so a store or
// marketplace removed since the preview gives data_changed.
Result<std::vector<std::int64_t>> insert(db::Sql& sql, const Scope& s, const std::vector<nlohmann::json>& rows, std::int64_t) {
  return insert_each(rows, [&](const nlohmann::json& d) -> Result<std::int64_t> {
    auto market = marketplace_of(sql, s, d);
    if (!market) return market.error();
    if (!*market) return data_changed();
    // The three inbound stages are stored as one figure. For example, working 5, shipped 3 and
    // receiving 2 give an inbound of 10.
    const std::int64_t inbound =
        count_of(d, "afn-inbound-working-quantity") + count_of(d, "afn-inbound-shipped-quantity") + count_of(d, "afn-inbound-receiving-quantity");
    // The same shop, marketplace, day and SKU updates the existing snapshot in place and returns
    // that row's id. The stored marketplace code is the shop's, even when the file named a country
    // code.
    auto made = sql.query_one(
        "INSERT INTO fba_inventory_snapshots (org_id, shop_id, marketplace_code, snapshot_day, msku, fulfillable, reserved, inbound)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (org_id, shop_id, marketplace_code, snapshot_day, msku) DO UPDATE SET"
        " fulfillable = excluded.fulfillable, reserved = excluded.reserved, inbound = excluded.inbound RETURNING id",
        s.org_id, (*market)->integer(0), (*market)->text(1), text_of(d, "snapshot-date"), text_of(d, "sku"),
        count_of(d, "afn-fulfillable-quantity"), count_of(d, "afn-reserved-quantity"), inbound);
    if (!made) return made.error();
    return (*made)->integer(0);
  });
}

// Exports each snapshot in field order. The combined inbound figure goes in the shipped column,
// and the working and receiving columns stay empty.
Result<void> each_current(db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
  return sql.each_row(
      [&](const db::Row& r) {
        return visit({"I" + std::to_string(r.integer(0)), r.text(1), r.text(2), r.text(3), std::to_string(r.integer(4)),
                      std::to_string(r.integer(5)), "", std::to_string(r.integer(6)), ""});
      },
      "SELECT id, snapshot_day, msku, marketplace_code, fulfillable, reserved, inbound FROM fba_inventory_snapshots WHERE org_id = ?"
      " ORDER BY snapshot_day, shop_id, marketplace_code, msku",
      org_id);
}

}  // namespace

Dataset fba_inventory_dataset() {
  DatasetDef def{"amazon_fba_inventory", "亚马逊 FBA 库存报告", "Amazon FBA inventory report",
                 "亚马逊的 FBA 库存报告（原样导入）：每个平台 SKU 的可用、预留与入库中数量；导入账号为店铺",
                 "Amazon's FBA inventory report as it comes: fulfillable, reserved and inbound units per seller SKU; the account is the store",
                 {field("sourceId", "源记录 ID", "Source record ID", false, FieldKind::text, {"id"}),
                  field("snapshot-date", "snapshot-date", "snapshot-date", true, FieldKind::day),
                  field("sku", "sku", "sku", true, FieldKind::text),
                  field("marketplace", "marketplace", "marketplace", true, FieldKind::text),
                  field("afn-fulfillable-quantity", "afn-fulfillable-quantity", "afn-fulfillable-quantity", true, FieldKind::integer),
                  field("afn-reserved-quantity", "afn-reserved-quantity", "afn-reserved-quantity", false, FieldKind::integer),
                  field("afn-inbound-working-quantity", "afn-inbound-working-quantity", "afn-inbound-working-quantity", false, FieldKind::integer),
                  field("afn-inbound-shipped-quantity", "afn-inbound-shipped-quantity", "afn-inbound-shipped-quantity", false, FieldKind::integer),
                  field("afn-inbound-receiving-quantity", "afn-inbound-receiving-quantity", "afn-inbound-receiving-quantity", false,
                        FieldKind::integer)}};
  // The report's own column names are the field keys, so its header maps itself.
  def.headers_are_keys = true;
  // A report has no row ids: its day, marketplace, SKU and figures name the record, so a later report
  // of the same day with other figures is new to the import and updates the snapshot in place.
  def.check_rows = [](std::vector<PreviewRow>& rows) {
    // Only error-free rows get a source key. For example, marketplace US, SKU ABC-1, fulfillable
    // 12, reserved 3 and shipped 4 give "<day>/US/ABC-1/12/3/4". Working and receiving counts are
    // not part of the key.
    for (auto& r : rows)
      if (r.errors.empty()) r.source_key = text_of(r.data, "snapshot-date") + "/" + text_of(r.data, "marketplace") + "/" + text_of(r.data, "sku") + "/" +
                       text_of(r.data, "afn-fulfillable-quantity") + "/" + text_of(r.data, "afn-reserved-quantity") + "/" +
                       text_of(r.data, "afn-inbound-shipped-quantity");
  };
  // Day, marketplace and SKU joined with a unit separator. This is the same set of fields the
  // insert's conflict target uses, apart from shop and organisation.
  def.natural_key = [](const nlohmann::json& d) {
    return text_of(d, "snapshot-date") + "\x1f" + text_of(d, "marketplace") + "\x1f" + text_of(d, "sku");
  };
  return {std::move(def), {.check = check, .insert = insert, .each_current = each_current}};
}

}  // namespace tovrel::migration
