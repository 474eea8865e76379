// Platform SKUs of a store's marketplace and the local SKUs, ASINs and people behind them.
#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"

namespace tovrel::migration {

namespace {

// The store's marketplace a row names, by the marketplace's own id or its country.
Result<std::optional<db::Row>> marketplace_of(db::Sql& sql, std::int64_t org_id, const nlohmann::json& d) {
  // The marketplace column may hold either the marketplace code or the country code, matched
  // within the named store of this org.
  return sql.query_one(
      "SELECT s.id, m.marketplace_code FROM shops s JOIN shop_marketplaces m ON m.shop_id = s.id AND m.org_id = s.org_id"
      " WHERE s.org_id = ? AND s.shop_name = ? AND (m.marketplace_code = ? OR m.country_code = ?)",
      org_id, text_of(d, "store"), text_of(d, "marketplace"), text_of(d, "marketplace"));
}

// Refuses rows whose store or marketplace cannot be found. It reports a clash when a listing with
// the same platform SKU already exists in that store's marketplace.
Result<Verdict> check(db::Sql& sql, const Scope& s, const nlohmann::json& d) {
  auto market = marketplace_of(sql, s.org_id, d);
  if (!market) return market.error();
  if (!*market)
    return refuse(tr("店铺或站点不存在：" + text_of(d, "store") + " / " + text_of(d, "marketplace"),
                     "No such store or marketplace: " + text_of(d, "store") + " / " + text_of(d, "marketplace")));
  // Uniqueness is judged on shop, marketplace code and platform SKU, the same three values the
  // natural key joins.
  auto found = sql.query_one("SELECT id FROM listings WHERE org_id = ? AND shop_id = ? AND marketplace_code = ? AND platform_sku = ?",
                             s.org_id, (*market)->integer(0), (*market)->text(1), text_of(d, "platformSku"));
  if (!found) return found.error();
  if (*found)
    return clash(tr("此店铺站点已有相同平台 SKU 的 Listing（不是从此来源导入的）",
                    "This store and marketplace already list this platform SKU, not from this source"));
  return accept();
}

Result<std::vector<std::int64_t>> insert(db::Sql& sql, const Scope& s, const std::vector<nlohmann::json>& rows,
                                         std::int64_t now) {
  // The store and marketplace are resolved again at insert time. If either has vanished since the
  // check, the row reports data_changed.
  return insert_each(rows, [&](const nlohmann::json& d) -> Result<std::int64_t> {
    auto market = marketplace_of(sql, s.org_id, d);
    if (!market) return market.error();
    if (!*market) return data_changed();
    // The resolved marketplace code is stored, not the text from the file. A row naming a country
    // is therefore saved under that marketplace's code.
    auto made = sql.query_one(
        "INSERT INTO listings (org_id, shop_id, marketplace_code, platform_sku, local_sku, asin, parent_asin, category, brand,"
        " owner_name, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
        s.org_id, (*market)->integer(0), (*market)->text(1), text_of(d, "platformSku"), text_of(d, "localSku"),
        text_of(d, "asin"), text_of(d, "parentAsin"), text_of(d, "category"), text_of(d, "brand"), text_of(d, "owner"), now);
    if (!made) return made.error();
    return (*made)->integer(0);
  });
}

// Cells follow the field order with an L-prefixed id. The marketplace cell carries the stored
// code, and rows are sorted by store name, then platform SKU.
Result<void> each_current(db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
  return sql.each_row(
      [&](const db::Row& r) {
        return visit({"L" + std::to_string(r.integer(0)), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.text(6),
                      r.text(7), r.text(8), r.text(9)});
      },
      "SELECT l.id, s.shop_name, l.marketplace_code, l.platform_sku, l.local_sku, l.asin, l.parent_asin, l.category, l.brand,"
      " l.owner_name FROM listings l JOIN shops s ON s.id = l.shop_id AND s.org_id = l.org_id WHERE l.org_id = ?"
      " ORDER BY s.shop_name, l.platform_sku",
      org_id);
}

}  // namespace

Dataset listings_dataset() {
  DatasetDef def{"listings", "Listing", "Listings", "平台 SKU ↔ 本地 SKU、ASIN、父 ASIN、店铺、站点、分类、品牌、负责人",
                 "Platform SKU ↔ local SKU, ASIN, parent ASIN, store, marketplace, category, brand, owner",
                 {source_id_field({"listing id"}),
                  field("store", "店铺", "Store", true, FieldKind::text, {"店铺名称", "shop", "store name", "seller"}),
                  field("marketplace", "站点", "Marketplace", true, FieldKind::text, {"国家", "marketplace id", "country", "site"}),
                  field("platformSku", "平台 SKU", "Platform SKU", true, FieldKind::text, {"msku", "seller sku", "seller-sku"}),
                  field("localSku", "本地 SKU", "Local SKU", true, FieldKind::text, {"sku", "本地sku"}),
                  field("asin", "ASIN", "ASIN", false),
                  field("parentAsin", "父 ASIN", "Parent ASIN", false, FieldKind::text, {"父asin", "parent asin", "parent-asin"}),
                  field("category", "分类", "Category", false, FieldKind::text, {"类目"}),
                  field("brand", "品牌", "Brand", false),
                  field("owner", "负责人", "Owner", false, FieldKind::text, {"listing负责人", "运营"})}};
  // Parts are joined with the \x1f unit separator. Without it, store "A B" with marketplace "C"
  // and store "A" with marketplace "B C" could produce the same key.
  def.natural_key = [](const nlohmann::json& d) {
    return text_of(d, "store") + "\x1f" + text_of(d, "marketplace") + "\x1f" + text_of(d, "platformSku");
  };
  return {std::move(def), {.check = check, .insert = insert, .each_current = each_current}};
}

}  // namespace tovrel::migration
