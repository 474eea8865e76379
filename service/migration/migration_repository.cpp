#include "migration/migration_repository.h"

#include <set>

#include "auth/crypto.h"
#include "clock.h"
#include "errors.h"
#include "i18n.h"
#include "money.h"

namespace tovrel::migration {

using nlohmann::json;

namespace {

std::string text_of(const json& data, const char* key) {
  auto it = data.find(key);
  return it == data.end() ? std::string() : it->get<std::string>();
}

std::optional<std::int64_t> cents_of(const json& data, const char* key) {
  auto it = data.find(key);
  if (it == data.end()) return std::nullopt;
  return Money::parse(it->get<std::string>()).value().cents;
}

std::optional<std::int64_t> ms_of(const json& data, const char* key) {
  auto it = data.find(key);
  if (it == data.end()) return std::nullopt;
  static const auto utc = SourceZone::load("UTC");
  auto ms = parse_source_time(it->get<std::string>(), *utc);
  return ms ? std::optional<std::int64_t>(*ms) : std::nullopt;
}

struct Scope {
  std::int64_t org_id;
  std::string dataset, source, account;
};

struct Verdict {
  std::string status;  // "" when the row may be inserted
  std::string reason;
};

// What the database says about one row that the file found valid.
Result<Verdict> check_row(db::Sql& sql, const Scope& s, const std::string& key, const std::string& hash, const json& data) {
  auto known = sql.query_one(
      "SELECT content_hash FROM migration_source_records"
      " WHERE org_id = ? AND dataset = ? AND source = ? AND source_account = ? AND source_key = ?",
      s.org_id, s.dataset, s.source, s.account, key);
  if (!known) return known.error();
  if (*known) {
    if ((*known)->text(0) == hash) return Verdict{"duplicate", tr("此源记录已导入，跳过", "This source record was imported before; skipped")};
    return Verdict{"conflict", tr("此源记录已导入，但内容与上次不同", "This source record was imported before with other content")};
  }
  Result<std::optional<db::Row>> clash = std::optional<db::Row>{};
  std::string clash_text;
  if (s.dataset == "products") {
    clash = sql.query_one("SELECT id FROM products WHERE org_id = ? AND sku = ?", s.org_id, text_of(data, "sku"));
    clash_text = tr("已有相同 SKU 的商品（不是从此来源导入的）", "A product with this SKU exists and did not come from this source");
  } else if (s.dataset == "warehouses") {
    clash = sql.query_one("SELECT id FROM warehouses WHERE org_id = ? AND warehouse_code = ?", s.org_id,
                          text_of(data, "warehouseCode"));
    clash_text = tr("已有相同编码的仓库（不是从此来源导入的）", "A warehouse with this code exists and did not come from this source");
  } else if (s.dataset == "listings") {
    auto market = sql.query_one(
        "SELECT s.id, m.marketplace_code FROM shops s JOIN shop_marketplaces m ON m.shop_id = s.id AND m.org_id = s.org_id"
        " WHERE s.org_id = ? AND s.shop_name = ? AND (m.marketplace_code = ? OR m.country_code = ?)",
        s.org_id, text_of(data, "store"), text_of(data, "marketplace"), text_of(data, "marketplace"));
    if (!market) return market.error();
    if (!*market)
      return Verdict{"invalid", tr("店铺或站点不存在：" + text_of(data, "store") + " / " + text_of(data, "marketplace"),
                                   "No such store or marketplace: " + text_of(data, "store") + " / " + text_of(data, "marketplace"))};
    clash = sql.query_one("SELECT id FROM listings WHERE org_id = ? AND shop_id = ? AND marketplace_code = ? AND platform_sku = ?",
                          s.org_id, (*market)->integer(0), (*market)->text(1), text_of(data, "platformSku"));
    clash_text = tr("此店铺站点已有相同平台 SKU 的 Listing（不是从此来源导入的）",
                    "This store and marketplace already list this platform SKU, not from this source");
  } else if (s.dataset == kSettlementDataset) {
    clash = sql.query_one("SELECT id FROM amazon_settlements WHERE org_id = ? AND settlement_id = ?", s.org_id,
                          text_of(data, "settlement-id"));
    clash_text = tr("此结算已存在（不是从此来源与账号导入的）", "This settlement exists and did not come from this source and account");
  }
  if (!clash) return clash.error();
  if (*clash) return Verdict{"conflict", clash_text};
  return Verdict{};
}

Result<std::int64_t> insert_row(db::Sql& sql, const Scope& s, const json& d, std::int64_t now) {
  Result<std::optional<db::Row>> made = std::optional<db::Row>{};
  if (s.dataset == "products") {
    made = sql.query_one(
        "INSERT INTO products (org_id, sku, product_name, category, brand, unit_cost_cents, currency_code, created_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
        s.org_id, text_of(d, "sku"), text_of(d, "productName"), text_of(d, "category"), text_of(d, "brand"),
        cents_of(d, "unitCost"), d.contains("currency") ? std::optional<std::string>(text_of(d, "currency")) : std::nullopt, now);
  } else if (s.dataset == "warehouses") {
    made = sql.query_one(
        "INSERT INTO warehouses (org_id, warehouse_code, warehouse_name, warehouse_type, created_at) VALUES (?, ?, ?, ?, ?)"
        " RETURNING id",
        s.org_id, text_of(d, "warehouseCode"), text_of(d, "warehouseName"), text_of(d, "warehouseType"), now);
  } else if (s.dataset == "listings") {
    auto market = sql.query_one(
        "SELECT s.id, m.marketplace_code FROM shops s JOIN shop_marketplaces m ON m.shop_id = s.id AND m.org_id = s.org_id"
        " WHERE s.org_id = ? AND s.shop_name = ? AND (m.marketplace_code = ? OR m.country_code = ?)",
        s.org_id, text_of(d, "store"), text_of(d, "marketplace"), text_of(d, "marketplace"));
    if (!market) return market.error();
    if (!*market) return conflict(tr("数据已变化，请重新预检", "The data has changed; run the preview again"));
    made = sql.query_one(
        "INSERT INTO listings (org_id, shop_id, marketplace_code, platform_sku, local_sku, asin, parent_asin, category, brand,"
        " owner_name, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
        s.org_id, (*market)->integer(0), (*market)->text(1), text_of(d, "platformSku"), text_of(d, "localSku"),
        text_of(d, "asin"), text_of(d, "parentAsin"), text_of(d, "category"), text_of(d, "brand"), text_of(d, "owner"), now);
  } else if (s.dataset == kSettlementDataset) {
    if (!d.contains("amount")) {
      made = sql.query_one(
          "INSERT INTO amazon_settlements (org_id, seller_account, settlement_id, start_at, end_at, deposit_at, total_cents,"
          " currency_code, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
          s.org_id, s.account, text_of(d, "settlement-id"), ms_of(d, "settlement-start-date"), ms_of(d, "settlement-end-date"),
          ms_of(d, "deposit-date"), cents_of(d, "total-amount").value_or(0), text_of(d, "currency"), now);
    } else {
      auto settlement = sql.query_one("SELECT id FROM amazon_settlements WHERE org_id = ? AND settlement_id = ?", s.org_id,
                                      text_of(d, "settlement-id"));
      if (!settlement) return settlement.error();
      if (!*settlement) return conflict(tr("数据已变化，请重新预检", "The data has changed; run the preview again"));
      const auto posted = ms_of(d, "posted-date-time") ? ms_of(d, "posted-date-time") : ms_of(d, "posted-date");
      const std::string posted_text = d.contains("posted-date-time") ? text_of(d, "posted-date-time") : text_of(d, "posted-date");
      std::optional<std::int64_t> quantity;
      if (d.contains("quantity-purchased")) quantity = std::stoll(text_of(d, "quantity-purchased"));
      made = sql.query_one(
          "INSERT INTO amazon_settlement_lines (org_id, settlement_ref, line_no, transaction_type, order_id, merchant_order_id,"
          " adjustment_id, shipment_id, marketplace_name, amount_type, amount_description, amount_cents, fulfillment_id,"
          " posted_at, posted_date, order_item_code, merchant_order_item_id, merchant_adjustment_item_id, sku,"
          " quantity_purchased, promotion_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
          s.org_id, (*settlement)->integer(0), std::stoll(text_of(d, "lineNo")), text_of(d, "transaction-type"),
          text_of(d, "order-id"), text_of(d, "merchant-order-id"), text_of(d, "adjustment-id"), text_of(d, "shipment-id"),
          text_of(d, "marketplace-name"), text_of(d, "amount-type"), text_of(d, "amount-description"),
          cents_of(d, "amount").value_or(0), text_of(d, "fulfillment-id"), posted, posted_text, text_of(d, "order-item-code"),
          text_of(d, "merchant-order-item-id"), text_of(d, "merchant-adjustment-item-id"), text_of(d, "sku"), quantity,
          text_of(d, "promotion-id"));
    }
  } else {
    return make_error("internal", "no insert for data set " + s.dataset);
  }
  if (!made) return made.error();
  if (!*made) return make_error("internal", "insert returned no id");
  return (*made)->integer(0);
}

Batch batch_of(const db::Row& r) {
  Batch b;
  b.id = r.text(0);
  b.dataset = r.text(1);
  b.source = r.text(2);
  b.source_account = r.text(3);
  b.timezone = r.text(4);
  b.file_name = r.text(5);
  b.status = r.text(6);
  b.has_token = !r.is_null(7);
  b.summary = {r.integer(8), r.integer(9), r.integer(10), r.integer(11), r.integer(12), r.integer(13)};
  b.created_at = r.integer(14);
  b.user_id = r.integer(15);
  return b;
}

constexpr const char* kBatchColumns =
    "SELECT id, dataset, source, source_account, timezone, file_name, status, preview_token_hash, total_rows, valid_rows,"
    " invalid_rows, duplicate_rows, conflict_rows, inserted_rows, created_at, user_id FROM migration_batches";

BatchRow batch_row_of(const db::Row& r) {
  BatchRow row;
  row.row_number = r.integer(0);
  row.status = r.text(1);
  row.data = json::parse(r.text(2), nullptr, false);
  for (const auto& e : json::parse(r.text(3), nullptr, false)) row.errors.push_back(e.get<std::string>());
  row.target_id = r.optional_integer(4);
  return row;
}

}  // namespace

Result<std::pair<std::string, std::optional<std::string>>> MigrationRepository::save_preview(
    std::int64_t org_id, std::int64_t user_id, const NewBatch& batch, std::vector<PreviewRow>& rows) {
  const Scope scope{org_id, batch.dataset, batch.source, batch.source_account};
  const std::string id = "mb" + auth::random_hex(12);
  std::optional<std::string> token;
  auto done = db_.transaction([&](db::Sql& tx) -> Result<void> {
    BatchSummary sum;
    for (auto& row : rows) {
      if (row.status == "valid") {
        auto verdict = check_row(tx, scope, row.source_key, row.content_hash, row.data);
        if (!verdict) return verdict.error();
        if (!verdict->status.empty()) {
          row.status = verdict->status;
          row.errors.push_back(verdict->reason);
        }
      }
      ++sum.total;
      if (row.status == "valid") ++sum.valid;
      else if (row.status == "invalid") ++sum.invalid;
      else if (row.status == "duplicate") ++sum.duplicate;
      else if (row.status == "conflict") ++sum.conflict;
    }
    const bool clean = sum.invalid == 0 && sum.conflict == 0;
    if (clean) token = auth::random_hex(24);
    auto saved = tx.execute(
        "INSERT INTO migration_batches (id, org_id, user_id, dataset, source, source_account, timezone, file_name, mapping_json,"
        " status, preview_token_hash, total_rows, valid_rows, invalid_rows, duplicate_rows, conflict_rows, inserted_rows,"
        " original_file, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
        id, org_id, user_id, batch.dataset, batch.source, batch.source_account, batch.timezone, batch.file_name,
        batch.mapping.dump(), clean ? "ready" : "invalid",
        token ? std::optional<std::string>(auth::sha256_hex(*token)) : std::nullopt, sum.total, sum.valid, sum.invalid,
        sum.duplicate, sum.conflict, db::Blob{batch.original}, now_ms());
    if (!saved) return saved.error();
    for (const auto& row : rows) {
      json errors = row.errors;
      auto added = tx.execute(
          "INSERT INTO migration_batch_rows (org_id, batch_id, row_number, status, source_key, content_hash, data_json,"
          " errors_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          org_id, id, row.row_number, row.status, row.source_key, row.content_hash, row.data.dump(), errors.dump());
      if (!added) return added.error();
    }
    return {};
  });
  if (!done) return done.error();
  return std::make_pair(id, token);
}

Result<std::optional<Batch>> MigrationRepository::find(std::int64_t org_id, const std::string& batch_id) {
  auto row = db_.query_one(std::string(kBatchColumns) + " WHERE org_id = ? AND id = ?", org_id, batch_id);
  if (!row) return row.error();
  if (!*row) return std::optional<Batch>{};
  return std::optional<Batch>{batch_of(**row)};
}

Result<std::vector<BatchRow>> MigrationRepository::rows(std::int64_t org_id, const std::string& batch_id,
                                                        std::int64_t offset, std::int64_t limit, bool errors_only) {
  auto found = db_.query(
      std::string("SELECT row_number, status, data_json, errors_json, target_id FROM migration_batch_rows"
                  " WHERE org_id = ? AND batch_id = ?") +
          (errors_only ? " AND status IN ('invalid', 'conflict')" : "") + " ORDER BY row_number LIMIT ? OFFSET ?",
      org_id, batch_id, limit, offset);
  if (!found) return found.error();
  std::vector<BatchRow> out;
  for (const auto& r : *found) out.push_back(batch_row_of(r));
  return out;
}

Result<void> MigrationRepository::each_row(std::int64_t org_id, const std::string& batch_id, bool errors_only,
                                           const std::function<Result<void>(const BatchRow&)>& visit) {
  return db_.each_row([&](const db::Row& r) { return visit(batch_row_of(r)); },
                      std::string("SELECT row_number, status, data_json, errors_json, target_id FROM migration_batch_rows"
                                  " WHERE org_id = ? AND batch_id = ?") +
                          (errors_only ? " AND status IN ('invalid', 'conflict')" : "") + " ORDER BY row_number",
                      org_id, batch_id);
}

Result<std::string> MigrationRepository::original_file(std::int64_t org_id, const std::string& batch_id) {
  auto row = db_.query_one("SELECT original_file FROM migration_batches WHERE org_id = ? AND id = ?", org_id, batch_id);
  if (!row) return row.error();
  if (!*row) return not_found(tr("迁移批次不存在", "No such migration batch"));
  return (*row)->blob(0);
}

Result<std::int64_t> MigrationRepository::count(std::int64_t org_id) {
  auto row = db_.query_one("SELECT COUNT(*) FROM migration_batches WHERE org_id = ?", org_id);
  if (!row) return row.error();
  return (*row)->integer(0);
}

Result<std::vector<Batch>> MigrationRepository::page(std::int64_t org_id, std::int64_t offset, std::int64_t limit) {
  auto found = db_.query(std::string(kBatchColumns) + " WHERE org_id = ? ORDER BY created_at DESC, id LIMIT ? OFFSET ?",
                         org_id, limit, offset);
  if (!found) return found.error();
  std::vector<Batch> out;
  for (const auto& r : *found) out.push_back(batch_of(r));
  return out;
}

Result<std::string> MigrationRepository::renew_token(std::int64_t org_id, const std::string& batch_id) {
  const std::string token = auth::random_hex(24);
  auto changed = db_.execute(
      "UPDATE migration_batches SET preview_token_hash = ? WHERE org_id = ? AND id = ? AND status = 'ready'"
      " AND preview_token_hash IS NOT NULL",
      auth::sha256_hex(token), org_id, batch_id);
  if (!changed) return changed.error();
  if (*changed != 1) return conflict(tr("此批次不能再导入", "This batch can no longer be imported"));
  return token;
}

Result<void> MigrationRepository::commit(std::int64_t org_id, const std::string& batch_id, const std::string& token) {
  return db_.transaction([&](db::Sql& tx) -> Result<void> {
    // Spending the token first, in the same transaction, makes a second commit with it find
    // nothing to spend, however close together the two arrive.
    auto spent = tx.execute(
        "UPDATE migration_batches SET preview_token_hash = NULL, status = 'committed', committed_at = ?"
        " WHERE org_id = ? AND id = ? AND status = 'ready' AND preview_token_hash = ?",
        now_ms(), org_id, batch_id, auth::sha256_hex(token));
    if (!spent) return spent.error();
    if (*spent != 1)
      return conflict(tr("预检令牌无效或已使用，请重新预检", "The preview token is not valid or was used already; run the preview again"));
    auto head = tx.query_one("SELECT dataset, source, source_account FROM migration_batches WHERE org_id = ? AND id = ?",
                             org_id, batch_id);
    if (!head) return head.error();
    const Scope scope{org_id, (*head)->text(0), (*head)->text(1), (*head)->text(2)};

    auto valid = tx.query(
        "SELECT row_number, source_key, content_hash, data_json FROM migration_batch_rows"
        " WHERE org_id = ? AND batch_id = ? AND status = 'valid' ORDER BY row_number",
        org_id, batch_id);
    if (!valid) return valid.error();
    std::vector<json> data;
    data.reserve(valid->size());
    for (const auto& r : *valid) {
      data.push_back(json::parse(r.text(3)));
      auto verdict = check_row(tx, scope, r.text(1), r.text(2), data.back());
      if (!verdict) return verdict.error();
      if (!verdict->status.empty()) return conflict(tr("数据已变化，请重新预检", "The data has changed; run the preview again"));
    }
    // A settlement's summary row goes in before its lines, which refer to it.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < data.size(); ++i)
      if (!data[i].contains("amount")) order.push_back(i);
    for (std::size_t i = 0; i < data.size(); ++i)
      if (data[i].contains("amount")) order.push_back(i);
    const std::int64_t now = now_ms();
    for (auto i : order) {
      const auto& r = (*valid)[i];
      auto target = insert_row(tx, scope, data[i], now);
      if (!target) return target.error();
      auto recorded = tx.execute(
          "INSERT INTO migration_source_records (org_id, dataset, source, source_account, source_key, content_hash,"
          " target_id, batch_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          org_id, scope.dataset, scope.source, scope.account, r.text(1), r.text(2), *target, batch_id);
      if (!recorded) return recorded.error();
      auto marked = tx.execute(
          "UPDATE migration_batch_rows SET status = 'inserted', target_id = ? WHERE batch_id = ? AND row_number = ? AND org_id = ?",
          *target, batch_id, r.integer(0), org_id);
      if (!marked) return marked.error();
    }
    auto counted = tx.execute("UPDATE migration_batches SET inserted_rows = ? WHERE org_id = ? AND id = ?",
                              static_cast<std::int64_t>(order.size()), org_id, batch_id);
    if (!counted) return counted.error();
    return {};
  });
}

Result<void> MigrationRepository::each_current(std::int64_t org_id, const DatasetDef& dataset,
                                               const std::function<Result<void>(const std::vector<std::string>&)>& visit) {
  auto money = [](const db::Row& r, std::size_t i) { return r.is_null(i) ? std::string() : Money{r.integer(i)}.to_string(); };
  auto time = [](const db::Row& r, std::size_t i) { return r.is_null(i) ? std::string() : format_utc_iso(r.integer(i)); };
  if (dataset.id == "products")
    return db_.each_row(
        [&](const db::Row& r) {
          return visit({"P" + std::to_string(r.integer(0)), r.text(1), r.text(2), r.text(3), r.text(4), money(r, 5), r.text(6)});
        },
        "SELECT id, sku, product_name, category, brand, unit_cost_cents, currency_code FROM products WHERE org_id = ? ORDER BY sku",
        org_id);
  if (dataset.id == "warehouses")
    return db_.each_row(
        [&](const db::Row& r) { return visit({"W" + std::to_string(r.integer(0)), r.text(1), r.text(2), r.text(3)}); },
        "SELECT id, warehouse_code, warehouse_name, warehouse_type FROM warehouses WHERE org_id = ? ORDER BY warehouse_code",
        org_id);
  if (dataset.id == "listings")
    return db_.each_row(
        [&](const db::Row& r) {
          return visit({"L" + std::to_string(r.integer(0)), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.text(6),
                        r.text(7), r.text(8), r.text(9)});
        },
        "SELECT l.id, s.shop_name, l.marketplace_code, l.platform_sku, l.local_sku, l.asin, l.parent_asin, l.category, l.brand,"
        " l.owner_name FROM listings l JOIN shops s ON s.id = l.shop_id AND s.org_id = l.org_id WHERE l.org_id = ?"
        " ORDER BY s.shop_name, l.platform_sku",
        org_id);
  if (dataset.id == kSettlementDataset) {
    // In the report's own shape: each settlement's summary row, then its lines.
    return db_.each_row(
        [&](const db::Row& r) {
          std::vector<std::string> cells(dataset.fields.size());
          cells[0] = r.text(0);
          if (r.is_null(5)) {
            cells[1] = time(r, 1);
            cells[2] = time(r, 2);
            cells[3] = time(r, 3);
            cells[4] = money(r, 4);
            cells[5] = r.text(6);
          } else {
            cells[6] = r.text(7);
            cells[7] = r.text(8);
            cells[11] = r.text(9);
            cells[12] = r.text(10);
            cells[13] = r.text(11);
            cells[14] = money(r, 12);
            cells[15] = r.text(13);
            cells[16] = r.text(14);
            cells[21] = r.text(15);
            cells[22] = r.is_null(16) ? "" : std::to_string(r.integer(16));
          }
          return visit(cells);
        },
        "SELECT s.settlement_id, s.start_at, s.end_at, s.deposit_at, s.total_cents, NULL, s.currency_code, '', '', '', '', '',"
        " NULL, '', '', NULL, NULL, s.id AS ref, 0 AS line_no FROM amazon_settlements s WHERE s.org_id = ?"
        " UNION ALL"
        " SELECT s.settlement_id, NULL, NULL, NULL, NULL, l.line_no, '', l.transaction_type, l.order_id, l.marketplace_name,"
        " l.amount_type, l.amount_description, l.amount_cents, l.fulfillment_id, l.posted_date, l.sku, l.quantity_purchased,"
        " s.id, l.line_no FROM amazon_settlement_lines l JOIN amazon_settlements s ON s.id = l.settlement_ref"
        " AND s.org_id = l.org_id WHERE l.org_id = ?"
        " ORDER BY ref, line_no",
        org_id, org_id);
  }
  return {};
}

Result<db::Rows> MigrationRepository::references(std::int64_t org_id) {
  return db_.query(
      "SELECT '店铺 / Store', s.shop_name, m.marketplace_code, m.country_code, m.currency_code FROM shops s"
      " JOIN shop_marketplaces m ON m.shop_id = s.id AND m.org_id = s.org_id WHERE s.org_id = ?"
      " UNION ALL SELECT '仓库 / Warehouse', warehouse_code, warehouse_name, warehouse_type, '' FROM warehouses WHERE org_id = ?"
      " UNION ALL SELECT 'SKU', sku, product_name, category, COALESCE(currency_code, '') FROM products WHERE org_id = ?",
      org_id, org_id, org_id);
}

}  // namespace tovrel::migration
