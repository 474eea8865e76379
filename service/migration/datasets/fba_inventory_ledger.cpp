// Amazon's inventory ledger report (its daily summary) as Amazon writes it, recognised by its own
// column names. Each sellable row's ending balance is what Amazon held of the seller SKU at the end
// of that day, so it becomes the day's fulfillable figure beside the FBA inventory report's; the
// reserved and inbound units that report gives stay as they were. Its receipts, customer returns and
// adjustments are kept as the FBA location's movements. The import's account is the store.
#include <cctype>

#include "date.h"
#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"
#include "stock/cost_book.h"

namespace tovrel::migration {

namespace {

// The report writes its days MM/DD/YYYY; a file saved through a spreadsheet may carry YYYY-MM-DD.
std::optional<std::string> ledger_day(const std::string& text) {
  int a = 0, b = 0, c = 0;
  char s1 = 0, s2 = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c%d", &a, &s1, &b, &s2, &c) != 5 || s1 != s2 || (s1 != '/' && s1 != '-')) return std::nullopt;
  char iso[16];
  if (a > 999) std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", a, b, c);
  else std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", c, a, b);
  auto day = Date::parse(iso);
  if (!day) return std::nullopt;
  return day->to_string();
}

bool sellable(const nlohmann::json& d) {
  std::string upper;
  for (unsigned char ch : text_of(d, "Disposition")) upper += static_cast<char>(std::toupper(ch));
  return upper == "SELLABLE";
}

Result<std::optional<db::Row>> marketplace_of(db::Sql& sql, const Scope& s, const nlohmann::json& d) {
  return sql.query_one(
      "SELECT sh.id, m.marketplace_code FROM shops sh JOIN shop_marketplaces m ON m.shop_id = sh.id AND m.org_id = sh.org_id"
      " WHERE sh.org_id = ? AND sh.shop_name = ? AND (m.marketplace_code = ? OR m.country_code = ?)",
      s.org_id, s.account, text_of(d, "Location"), text_of(d, "Location"));
}

Result<Verdict> check(db::Sql& sql, const Scope& s, const nlohmann::json& d) {
  if (!ledger_day(text_of(d, "Date"))) return refuse(tr("日期无法识别：", "The date cannot be read: ") + text_of(d, "Date"));
  // Damaged and defective units are not stock that can be sold. Every report carries such rows,
  // so they are passed over like a row imported before rather than holding the whole file back.
  if (!sellable(d))
    return Verdict{"duplicate", tr("不是可售库存，不计入 FBA 库存，跳过：", "Not sellable, not counted as FBA stock; skipped: ") + text_of(d, "Disposition")};
  auto market = marketplace_of(sql, s, d);
  if (!market) return market.error();
  if (!*market)
    return refuse(tr("导入账号不是店铺，或店铺没有此站点：", "The import's account is no store, or the store has no such marketplace: ") + s.account +
                  " / " + text_of(d, "Location"));
  if (std::stoll(text_of(d, "Ending Warehouse Balance")) < 0)
    return refuse(tr("期末库存不能为负", "The ending warehouse balance cannot be negative"));
  return accept();
}

std::int64_t count_of(const nlohmann::json& d, const char* key) {
  const std::string text = text_of(d, key);
  return text.empty() ? 0 : std::stoll(text);
}

// The day's movements beside its balance. Customer shipments stay out: the settlements' sale lines
// are those units. Everything that is neither a receipt nor a return is one signed adjustment.
Result<void> keep_movements(db::Sql& sql, const Scope& s, const db::Row& market, const std::string& day, const nlohmann::json& d) {
  std::int64_t adjusted = 0;
  for (const char* key : {"Vendor Returns", "Warehouse Transfer In/Out", "Found", "Lost", "Damaged", "Disposed", "Other Events", "Unknown Events"})
    adjusted += count_of(d, key);
  const std::pair<const char*, std::int64_t> moves[] = {
      {"receipt", count_of(d, "Receipts")}, {"customer_return", count_of(d, "Customer Returns")}, {"adjustment", adjusted}};
  for (const auto& [kind, quantity] : moves) {
    // A corrected report of the day replaces its figures, a zero among them too.
    auto done = quantity == 0
                    ? sql.execute("DELETE FROM fba_ledger_movements WHERE org_id = ? AND shop_id = ? AND marketplace_code = ? AND day = ?"
                                  " AND msku = ? AND kind = ?",
                                  s.org_id, market.integer(0), market.text(1), day, text_of(d, "MSKU"), std::string(kind))
                    : sql.execute("INSERT INTO fba_ledger_movements (org_id, shop_id, marketplace_code, day, msku, kind, quantity)"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (org_id, shop_id, marketplace_code, day, msku, kind)"
                                  " DO UPDATE SET quantity = excluded.quantity",
                                  s.org_id, market.integer(0), market.text(1), day, text_of(d, "MSKU"), std::string(kind), quantity);
    if (!done) return done.error();
  }
  return {};
}

Result<std::vector<std::int64_t>> insert(db::Sql& sql, const Scope& s, const std::vector<nlohmann::json>& rows, std::int64_t) {
  if (auto ok = stock::touch_cost_book(sql, s.org_id); !ok) return ok.error();
  return insert_each(rows, [&](const nlohmann::json& d) -> Result<std::int64_t> {
    auto market = marketplace_of(sql, s, d);
    if (!market) return market.error();
    auto day = ledger_day(text_of(d, "Date"));
    if (!*market || !day) return data_changed();
    auto made = sql.query_one(
        "INSERT INTO fba_inventory_snapshots (org_id, shop_id, marketplace_code, snapshot_day, msku, fulfillable)"
        " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (org_id, shop_id, marketplace_code, snapshot_day, msku) DO UPDATE SET"
        " fulfillable = excluded.fulfillable RETURNING id",
        s.org_id, (*market)->integer(0), (*market)->text(1), *day, text_of(d, "MSKU"), std::stoll(text_of(d, "Ending Warehouse Balance")));
    if (!made) return made.error();
    if (auto moved = keep_movements(sql, s, **market, *day, d); !moved) return moved.error();
    return (*made)->integer(0);
  });
}

Result<void> each_current(db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
  return sql.each_row(
      [&](const db::Row& r) {
        std::vector<std::string> cells{"L" + std::to_string(r.integer(0)), r.text(1), "", "", r.text(2), "", "SELLABLE"};
        for (int i = 0; i < 12; ++i) cells.emplace_back();
        cells.push_back(std::to_string(r.integer(4)));
        cells.emplace_back();
        cells.push_back(r.text(3));
        return visit(cells);
      },
      "SELECT id, snapshot_day, msku, marketplace_code, fulfillable FROM fba_inventory_snapshots WHERE org_id = ?"
      " ORDER BY snapshot_day, shop_id, marketplace_code, msku",
      org_id);
}

FieldDef amazon(const char* key, bool required, FieldKind kind) { return field(key, key, key, required, kind); }

}  // namespace

Dataset fba_inventory_ledger_dataset() {
  DatasetDef def{"amazon_inventory_ledger", "亚马逊库存分类账报告", "Amazon inventory ledger report",
                 "亚马逊的库存分类账报告（每日汇总，原样导入）：每个平台 SKU 当天期末的可售库存；导入账号为店铺",
                 "Amazon's inventory ledger report (daily summary) as it comes: each seller SKU's sellable units at the end of the day; the account is the store",
                 {field("sourceId", "源记录 ID", "Source record ID", false, FieldKind::text, {"id"}),
                  amazon("Date", true, FieldKind::text),
                  amazon("FNSKU", false, FieldKind::text),
                  amazon("ASIN", false, FieldKind::text),
                  amazon("MSKU", true, FieldKind::text),
                  amazon("Title", false, FieldKind::text),
                  amazon("Disposition", true, FieldKind::text),
                  amazon("Starting Warehouse Balance", false, FieldKind::integer),
                  amazon("In Transit Between Warehouses", false, FieldKind::integer),
                  amazon("Receipts", false, FieldKind::integer),
                  amazon("Customer Shipments", false, FieldKind::integer),
                  amazon("Customer Returns", false, FieldKind::integer),
                  amazon("Vendor Returns", false, FieldKind::integer),
                  amazon("Warehouse Transfer In/Out", false, FieldKind::integer),
                  amazon("Found", false, FieldKind::integer),
                  amazon("Lost", false, FieldKind::integer),
                  amazon("Damaged", false, FieldKind::integer),
                  amazon("Disposed", false, FieldKind::integer),
                  amazon("Other Events", false, FieldKind::integer),
                  amazon("Ending Warehouse Balance", true, FieldKind::integer),
                  amazon("Unknown Events", false, FieldKind::integer),
                  amazon("Location", true, FieldKind::text)}};
  def.headers_are_keys = true;
  // The report has no row ids: its day, location, SKU, disposition and ending balance name the
  // record, so a corrected report of the same day is new to the import and updates the day in place.
  def.check_rows = [](std::vector<PreviewRow>& rows) {
    for (auto& r : rows)
      if (r.errors.empty())
        r.source_key = text_of(r.data, "Date") + "/" + text_of(r.data, "Location") + "/" + text_of(r.data, "MSKU") + "/" +
                       text_of(r.data, "Disposition") + "/" + text_of(r.data, "Ending Warehouse Balance");
  };
  def.natural_key = [](const nlohmann::json& d) {
    return text_of(d, "Date") + "\x1f" + text_of(d, "Location") + "\x1f" + text_of(d, "MSKU") + "\x1f" + text_of(d, "Disposition");
  };
  return {std::move(def), {.check = check, .insert = insert, .each_current = each_current}};
}

}  // namespace tovrel::migration
