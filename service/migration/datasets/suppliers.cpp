// The suppliers payment requests are raised for.
#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"

namespace tovrel::migration {

namespace {

// A supplier with exactly the same name in this org counts as a clash, since the name is the only
// thing that identifies a supplier here.
Result<Verdict> check(db::Sql& sql, const Scope& s, const nlohmann::json& d) {
  auto found = sql.query_one("SELECT id FROM payment_suppliers WHERE org_id = ? AND supplier_name = ?", s.org_id,
                             text_of(d, "supplierName"));
  if (!found) return found.error();
  if (*found) return clash(tr("已有同名供应商（不是从此来源导入的）", "A supplier of this name exists and did not come from this source"));
  return accept();
}

Result<std::vector<std::int64_t>> insert(db::Sql& sql, const Scope& s, const std::vector<nlohmann::json>& rows,
                                         std::int64_t now) {
  // Inserts one supplier per row in row order and returns the new ids in the same order.
  return insert_each(rows, [&](const nlohmann::json& d) -> Result<std::int64_t> {
    auto made = sql.query_one("INSERT INTO payment_suppliers (org_id, supplier_name, created_at) VALUES (?, ?, ?) RETURNING id",
                              s.org_id, text_of(d, "supplierName"), now);
    if (!made) return made.error();
    return (*made)->integer(0);
  });
}

Result<void> each_current(db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
  // Each current supplier becomes an "S"-prefixed id and its name, sorted by name.
  return sql.each_row([&](const db::Row& r) { return visit({"S" + std::to_string(r.integer(0)), r.text(1)}); },
                      "SELECT id, supplier_name FROM payment_suppliers WHERE org_id = ? ORDER BY supplier_name", org_id);
}

}  // namespace

Dataset suppliers_dataset() {
  DatasetDef def{"suppliers", "供应商", "Suppliers", "付款申请使用的供应商名称", "Suppliers that payment requests are raised for",
                 {source_id_field({"供应商ID", "supplier id"}),
                  field("supplierName", "供应商名称", "Supplier name", true, FieldKind::text, {"供应商", "supplier", "name", "名称"})}};
  // The key is the name alone, so two file rows with the same supplier name share one key.
  def.natural_key = [](const nlohmann::json& d) { return text_of(d, "supplierName"); };
  return {std::move(def), {.check = check, .insert = insert, .each_current = each_current}};
}

}  // namespace tovrel::migration
