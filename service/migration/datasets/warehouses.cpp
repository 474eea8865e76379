// Own, FBA and overseas warehouses by code.
#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"

namespace tovrel::migration {

namespace {

Result<Verdict> check(db::Sql& sql, const Scope& s, const nlohmann::json& d) {
  auto found = sql.query_one("SELECT id FROM warehouses WHERE org_id = ? AND warehouse_code = ?", s.org_id,
                             text_of(d, "warehouseCode"));
  if (!found) return found.error();
  if (*found) return clash(tr("已有相同编码的仓库（不是从此来源导入的）", "A warehouse with this code exists and did not come from this source"));
  return accept();
}

Result<std::vector<std::int64_t>> insert(db::Sql& sql, const Scope& s, const std::vector<nlohmann::json>& rows,
                                         std::int64_t now) {
  return insert_each(rows, [&](const nlohmann::json& d) -> Result<std::int64_t> {
    auto made = sql.query_one(
        "INSERT INTO warehouses (org_id, warehouse_code, warehouse_name, warehouse_type, created_at) VALUES (?, ?, ?, ?, ?)"
        " RETURNING id",
        s.org_id, text_of(d, "warehouseCode"), text_of(d, "warehouseName"), text_of(d, "warehouseType"), now);
    if (!made) return made.error();
    return (*made)->integer(0);
  });
}

Result<void> each_current(db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
  return sql.each_row(
      [&](const db::Row& r) { return visit({"W" + std::to_string(r.integer(0)), r.text(1), r.text(2), r.text(3)}); },
      "SELECT id, warehouse_code, warehouse_name, warehouse_type FROM warehouses WHERE org_id = ? ORDER BY warehouse_code",
      org_id);
}

}  // namespace

Dataset warehouses_dataset() {
  DatasetDef def{"warehouses", "仓库", "Warehouses", "仓库编码、名称与类型（自营 / FBA / 海外仓）",
                 "Warehouse code, name and type (own, FBA, overseas)",
                 {source_id_field({"仓库ID"}),
                  field("warehouseCode", "仓库编码", "Warehouse code", true, FieldKind::text, {"编码", "code"}),
                  field("warehouseName", "仓库名称", "Warehouse name", true, FieldKind::text, {"名称", "name"}),
                  field("warehouseType", "仓库类型", "Warehouse type", true, FieldKind::warehouse_type, {"类型", "type"})}};
  def.natural_key = [](const nlohmann::json& d) { return text_of(d, "warehouseCode"); };
  return {std::move(def), {.check = check, .insert = insert, .each_current = each_current}};
}

}  // namespace tovrel::migration
