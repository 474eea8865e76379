// Local SKUs with name, category, brand and unit cost.
#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"

namespace tovrel::migration {

namespace {

// Adds an error to each row that has a unitCost but no currency. A row with a currency and no cost
// passes. Errors are appended, so errors already on the row stay.
void check_rows(std::vector<PreviewRow>& rows) {
  for (auto& row : rows)
    if (row.data.contains("unitCost") && !row.data.contains("currency"))
      row.errors.push_back(tr("填写单位成本时须填写币种", "A unit cost needs its currency"));
}

// Any existing product in the scope's organisation with the row's SKU gives a clash verdict. A
// failed query returns its error rather than a verdict. Otherwise the row is accepted.
Result<Verdict> check(db::Sql& sql, const Scope& s, const nlohmann::json& d) {
  auto found = sql.query_one("SELECT id FROM products WHERE org_id = ? AND sku = ?", s.org_id, text_of(d, "sku"));
  if (!found) return found.error();
  if (*found) return clash(tr("已有相同 SKU 的商品（不是从此来源导入的）", "A product with this SKU exists and did not come from this source"));
  return accept();
}

// Writes one products row per input row through insert_each and returns the new ids in row order.
// A row without unitCost binds whatever cents_of gives for a missing cost, and a missing currency
// goes in through optional_text_of.
Result<std::vector<std::int64_t>> insert(db::Sql& sql, const Scope& s, const std::vector<nlohmann::json>& rows,
                                         std::int64_t now) {
  return insert_each(rows, [&](const nlohmann::json& d) -> Result<std::int64_t> {
    auto made = sql.query_one(
        "INSERT INTO products (org_id, sku, product_name, category, brand, unit_cost_cents, currency_code, created_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
        s.org_id, text_of(d, "sku"), text_of(d, "productName"), text_of(d, "category"), text_of(d, "brand"),
        cents_of(d, "unitCost"), optional_text_of(d, "currency"), now);
    if (!made) return made.error();
    // The id comes from the RETURNING clause, which is column 0 of the single returned row.
    return (*made)->integer(0);
  });
}

// Visits every product of the organisation, ordered by SKU. The cells follow the field order of
// products_dataset: a source id of "P" plus the row id (id 42 gives "P42"), then sku, name,
// category, brand, cost and currency. A NULL cost becomes an empty cell rather than a zero amount.
Result<void> each_current(db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
  return sql.each_row(
      [&](const db::Row& r) {
        return visit({"P" + std::to_string(r.integer(0)), r.text(1), r.text(2), r.text(3), r.text(4),
                      r.is_null(5) ? std::string() : Money{r.integer(5)}.to_string(), r.text(6)});
      },
      "SELECT id, sku, product_name, category, brand, unit_cost_cents, currency_code FROM products WHERE org_id = ? ORDER BY sku",
      org_id);
}

// A product a listing sells stays: its listing would lose the cost its profit is counted with.
Result<void> remove(db::Sql& sql, const Scope& s, const std::vector<std::int64_t>& ids) {
  // Works on the ids one chunk at a time. The org_id parameter goes first because its placeholder
  // comes before the id list in both statements.
  return each_id_chunk(ids, [&](const std::string& list, std::vector<db::Value> values) -> Result<void> {
    std::vector<db::Value> params{db::to_value(s.org_id)};
    params.insert(params.end(), values.begin(), values.end());
    // A product counts as sold when any listing of the same organisation has its SKU as local_sku.
    const std::string listed = " AND EXISTS (SELECT 1 FROM listings l WHERE l.org_id = products.org_id AND l.local_sku = products.sku)";
    // The sold products are looked up before anything is deleted, so a chunk with one sold product
    // deletes nothing.
    auto used = sql.query_values("SELECT sku FROM products WHERE org_id = ? AND id IN " + list + listed + " ORDER BY sku", params);
    if (!used) return used.error();
    // Names a few of the sold SKUs in the conflict, ordered by SKU.
    if (!used->empty())
      return conflict(tr("这些商品已有 Listing 引用，不能撤销：" + few_names(*used),
                         "Listings sell these products, so the import cannot be undone: " + few_names(*used)));
    // substr(4) drops the leading " AND" from the listed clause, leaving " EXISTS (...)". The
    // statement therefore ends "AND NOT EXISTS (...)", the same test negated, so the delete
    // repeats the guard.
    auto gone = sql.execute_values("DELETE FROM products WHERE org_id = ? AND id IN " + list + " AND NOT" + listed.substr(4), params);
    if (!gone) return gone.error();
    // A count that differs from the chunk size means some ids were missing, belonged to another
    // organisation, or gained a listing after the check; that is reported as changed data. For
    // example, 50 ids with 49 deleted gives this result.
    if (static_cast<std::size_t>(*gone) != values.size()) return data_changed();
    return {};
  });
}

}  // namespace

// The fields pair internal keys with Chinese and English labels, a required flag, a kind and
// alternative header names. sku and productName are the only required fields. The SKU is the
// natural key, and this dataset registers a remove hook alongside check, insert and each_current.
Dataset products_dataset() {
  DatasetDef def{"products", "商品", "Products", "本地 SKU、品名、分类、品牌与单位成本",
                 "Local SKUs with name, category, brand and unit cost",
                 {source_id_field({"商品ID", "product id"}),
                  field("sku", "SKU", "SKU", true, FieldKind::text, {"本地SKU", "local sku", "msku"}),
                  field("productName", "品名", "Product name", true, FieldKind::text, {"名称", "商品名称", "name", "title", "product name"}),
                  field("category", "分类", "Category", false, FieldKind::text, {"类目", "商品分类"}),
                  field("brand", "品牌", "Brand", false),
                  field("unitCost", "单位成本", "Unit cost", false, FieldKind::money, {"成本", "采购成本", "cost", "unit cost"}),
                  field("currency", "币种", "Currency", false, FieldKind::currency, {"成本币种", "currency code"})}};
  def.check_rows = check_rows;
  def.natural_key = [](const nlohmann::json& d) { return text_of(d, "sku"); };
  return {std::move(def), {.check = check, .insert = insert, .each_current = each_current, .remove = remove}};
}

}  // namespace tovrel::migration
