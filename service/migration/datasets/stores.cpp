// Stores (seller accounts) and the marketplaces each sells on, one marketplace per row. A store
// named again with another marketplace gains that marketplace.
#include <cctype>

#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"

namespace tovrel::migration {

namespace {

// Lowercases the "platform" text one byte at a time and falls back to "amazon" when it is blank,
// so "Amazon", "AMAZON" and an empty cell all give "amazon". The cast through unsigned char keeps
// bytes above 127 valid arguments for std::tolower.
std::string platform_of(const nlohmann::json& d) {
  std::string platform;
  for (unsigned char c : text_of(d, "platform")) platform += static_cast<char>(std::tolower(c));
  return platform.empty() ? "amazon" : platform;
}

void check_rows(std::vector<PreviewRow>& rows) {
  for (auto& row : rows) {
    const auto platform = platform_of(row.data);
    // The platform becomes the shop's platform_type and part of the natural key, so it must read
    // as one id. Over 40 bytes, or any space, tab, slash or backslash, is an error: "amazon us"
    // fails and "walmart" passes.
    if (platform.size() > 40 || platform.find_first_of(" \t/\\") != std::string::npos)
      row.errors.push_back(tr("平台须是平台标识（如 amazon）", "The platform must be a platform id (amazon)"));
  }
}

// Looks up the shop by org, lowercased platform and exact store name. The optional is empty when
// there is none. check and insert both use this lookup, so a store named on several rows resolves
// to a single shop.
Result<std::optional<db::Row>> shop_of(db::Sql& sql, std::int64_t org_id, const nlohmann::json& d) {
  return sql.query_one("SELECT id FROM shops WHERE org_id = ? AND platform_type = ? AND shop_name = ?", org_id, platform_of(d),
                       text_of(d, "storeName"));
}

Result<Verdict> check(db::Sql& sql, const Scope& s, const nlohmann::json& d) {
  auto shop = shop_of(sql, s.org_id, d);
  if (!shop) return shop.error();
  // With no shop yet, both the shop and its marketplace will be new, so nothing can clash.
  if (!*shop) return accept();
  auto found = sql.query_one("SELECT id FROM shop_marketplaces WHERE org_id = ? AND shop_id = ? AND marketplace_code = ?", s.org_id,
                             (*shop)->integer(0), text_of(d, "marketplaceCode"));
  if (!found) return found.error();
  // The shop exists and already has this marketplace code, so importing the row would duplicate
  // it.
  if (*found) return clash(tr("此店铺已有该站点（不是从此来源导入的）", "This store already has this marketplace, not from this source"));
  return accept();
}

Result<std::vector<std::int64_t>> insert(db::Sql& sql, const Scope& s, const std::vector<nlohmann::json>& rows,
                                         std::int64_t now) {
  // For each row, reuses or creates the shop and then adds one shop_marketplaces row. The id
  // returned is the marketplace's, so each file row maps to one marketplace. Lookups run through
  // the same sql as the inserts, so a shop created for an earlier row is found for a later row
  // that names the same store.
  return insert_each(rows, [&](const nlohmann::json& d) -> Result<std::int64_t> {
    auto shop = shop_of(sql, s.org_id, d);
    if (!shop) return shop.error();
    std::int64_t shop_id = 0;
    if (*shop) {
      shop_id = (*shop)->integer(0);
    } else {
      const auto platform = platform_of(d);
      auto made = sql.query_one(
          "INSERT INTO shops (org_id, platform_type, platform_label, shop_name, created_at) VALUES (?, ?, ?, ?, ?) RETURNING id",
          s.org_id, platform, platform == "amazon" ? std::string("Amazon") : text_of(d, "platform"), text_of(d, "storeName"), now);
      if (!made) return made.error();
      shop_id = (*made)->integer(0);
    }
    const std::string country = text_of(d, "country");
    auto made = sql.query_one(
        "INSERT INTO shop_marketplaces (org_id, shop_id, marketplace_code, marketplace_name, country_code, currency_code)"
        " VALUES (?, ?, ?, ?, ?, ?) RETURNING id",
        s.org_id, shop_id, text_of(d, "marketplaceCode"), d.contains("marketplaceName") ? text_of(d, "marketplaceName") : country,
        country, text_of(d, "currency"));
    if (!made) return made.error();
    return (*made)->integer(0);
  });
}

Result<void> each_current(db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
  return sql.each_row(
      [&](const db::Row& r) {
        // Cells follow the dataset's field order: an "M"-prefixed marketplace id, then platform,
        // store, marketplace code, name, country and currency. The join also matches org_id, so a
        // shop from another org never pairs with this org's marketplaces.
        return visit({"M" + std::to_string(r.integer(0)), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.text(6)});
      },
      "SELECT m.id, s.platform_type, s.shop_name, m.marketplace_code, m.marketplace_name, m.country_code, m.currency_code"
      " FROM shop_marketplaces m JOIN shops s ON s.id = m.shop_id AND s.org_id = m.org_id WHERE m.org_id = ?"
      " ORDER BY s.shop_name, m.country_code",
      org_id);
}

}  // namespace

Dataset stores_dataset() {
  DatasetDef def{"stores", "店铺与站点", "Stores and marketplaces", "店铺（平台账号）及其站点：站点编码、国家与结算币种，每行一个站点",
                 "Stores (seller accounts) with their marketplaces: marketplace id, country and currency, one marketplace per row",
                 {source_id_field({"店铺站点ID"}),
                  field("platform", "平台", "Platform", false, FieldKind::text, {"platform type"}),
                  field("storeName", "店铺名称", "Store name", true, FieldKind::text, {"店铺", "store", "shop", "shop name"}),
                  field("marketplaceCode", "站点编码", "Marketplace ID", true, FieldKind::text,
                        {"marketplace id", "marketplace", "marketplaceid", "站点ID"}),
                  field("marketplaceName", "站点名称", "Marketplace name", false, FieldKind::text, {"站点"}),
                  field("country", "国家", "Country", true, FieldKind::country, {"国家代码", "country code"}),
                  field("currency", "币种", "Currency", true, FieldKind::currency, {"结算币种", "currency code"})}};
  def.check_rows = check_rows;
  def.natural_key = [](const nlohmann::json& d) {
    // Joins platform, store name and marketplace code with the \x1f unit separator so the fields
    // cannot run together. "ab"+"c" and "a"+"bc" then give different keys.
    return platform_of(d) + "\x1f" + text_of(d, "storeName") + "\x1f" + text_of(d, "marketplaceCode");
  };
  return {std::move(def), {.check = check, .insert = insert, .each_current = each_current}};
}

}  // namespace tovrel::migration
