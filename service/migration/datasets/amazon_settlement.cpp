// Amazon's V2 flat-file settlement report, read by its own column names as Amazon writes it.
#include <map>
#include <set>

#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"
#include "accounting/vouchers/voucher_rules.h"
#include "db/concurrency.h"
#include "settlement/settlement_sums.h"

namespace tovrel::migration {

namespace {

// The settlement report's own column names are the field keys, so its file maps itself.
FieldDef report(std::string key, std::string zh, std::string en, bool mapped, FieldKind kind = FieldKind::text) {
  // Builds a field whose key is the report's column name. The one flag sets whether the file must
  // map it, and the field is never marked required, so a row may leave any column empty.
  return FieldDef{std::move(key), std::move(zh), std::move(en), mapped, false, kind, {}};
}

// The order here is the cell order that each_current fills by index: 0 is settlement-id, 4
// total-amount, 5 currency, 14 amount, 21 sku, 22 quantity-purchased.
std::vector<FieldDef> amazon_settlement_fields() {
  return {report("settlement-id", "结算编号", "Settlement ID", true),
          report("settlement-start-date", "结算开始", "Settlement start", false, FieldKind::time),
          report("settlement-end-date", "结算结束", "Settlement end", false, FieldKind::time),
          report("deposit-date", "转账日期", "Deposit date", false, FieldKind::time),
          report("total-amount", "结算总额", "Total amount", true, FieldKind::money),
          report("currency", "币种", "Currency", true, FieldKind::currency),
          report("transaction-type", "交易类型", "Transaction type", false),
          report("order-id", "订单号", "Order ID", false),
          report("merchant-order-id", "卖家订单号", "Merchant order ID", false),
          report("adjustment-id", "调整编号", "Adjustment ID", false),
          report("shipment-id", "货件编号", "Shipment ID", false),
          report("marketplace-name", "站点名称", "Marketplace name", false),
          report("amount-type", "金额类型", "Amount type", true),
          report("amount-description", "金额说明", "Amount description", false),
          report("amount", "金额", "Amount", true, FieldKind::money),
          report("fulfillment-id", "配送方式", "Fulfillment ID", false),
          report("posted-date", "入账日期", "Posted date", false, FieldKind::time),
          report("posted-date-time", "入账时间", "Posted date and time", false, FieldKind::time),
          report("order-item-code", "订单商品编号", "Order item code", false),
          report("merchant-order-item-id", "卖家订单商品编号", "Merchant order item ID", false),
          report("merchant-adjustment-item-id", "卖家调整商品编号", "Merchant adjustment item ID", false),
          report("sku", "SKU", "SKU", false),
          report("quantity-purchased", "购买数量", "Quantity purchased", false, FieldKind::integer),
          report("promotion-id", "促销编号", "Promotion ID", false)};
}

// Used by insert on rows that passed the preview, where a row without an amount can only be a
// settlement's summary.
bool is_summary_row(const nlohmann::json& d) { return !d.contains("amount"); }

// A settlement as its report states it: the first row names the settlement (period, deposit,
// total, currency) and carries no amount; every later row carries one amount. The rows are keyed
// by settlement and position, so the same report imported again is recognised row by row.
void check_settlements(std::vector<PreviewRow>& rows) {
  // One settlement's rows by index into rows: at most one accepted summary, its detail lines in
  // file order, and whether every grouped row is free of errors.
  struct Group {
    std::optional<std::size_t> summary;
    std::vector<std::size_t> lines;
    bool readable = true;
  };
  // A std::map, so the second pass visits settlements in id order rather than file order.
  std::map<std::string, Group> groups;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto& row = rows[i];
    const std::string id = text_of(row.data, "settlement-id");
    // A row without a settlement id joins no group and gets no source key. Its own earlier error
    // is kept in place of this one.
    if (id.empty()) {
      if (row.errors.empty()) row.errors.push_back(tr("缺少结算编号", "Settlement ID is missing"));
      continue;
    }
    auto& g = groups[id];
    // A summary has neither amount nor amount-type but does have total-amount. Any other row with
    // an id counts as a line, even one that has no amount.
    const bool is_summary = !row.data.contains("amount") && !row.data.contains("amount-type") && row.data.contains("total-amount");
    if (is_summary) {
      if (g.summary) {
        row.errors.push_back(tr("结算 " + id + " 的汇总行重复", "Settlement " + id + " has a second summary row"));
        // A duplicate summary gets a key with its row number, so it cannot take the first
        // summary's "id/summary" key.
        row.source_key = id + "/summary-" + std::to_string(row.row_number);
      } else {
        // The first summary keeps the plain "id/summary" key; remove finds the imported summaries
        // by that suffix.
        g.summary = i;
        row.source_key = id + "/summary";
        if (!row.data.contains("currency")) row.errors.push_back(tr("汇总行缺少币种", "The summary row has no currency"));
      }
    } else {
      g.lines.push_back(i);
      // Lines are numbered from 1 by their position among the settlement's lines. For example, a
      // summary followed by three lines gives "123/1", "123/2" and "123/3", so the same file
      // imported again yields the same keys. Summary rows do not advance the count.
      row.source_key = id + "/" + std::to_string(g.lines.size());
      row.data["lineNo"] = std::to_string(g.lines.size());
      if (!row.data.contains("amount")) row.errors.push_back(tr("明细行缺少金额", "The line has no amount"));
    }
    // Set after this row's own errors are added, so one bad row blocks the whole settlement's
    // total check below.
    if (!row.errors.empty()) g.readable = false;
  }
  for (auto& [id, g] : groups) {
    // Without a summary there is no total to check against, so every line is refused.
    if (!g.summary) {
      for (auto i : g.lines)
        rows[i].errors.push_back(tr("结算 " + id + " 缺少汇总行（含结算总额的首行）",
                                    "Settlement " + id + " has no summary row (the first row, with the total)"));
      continue;
    }
    // Rows that already have an error keep it. Every other row of the settlement gets the generic
    // message, so none of it is imported alone.
    if (!g.readable) {
      for (auto i : g.lines)
        if (rows[i].errors.empty())
          rows[i].errors.push_back(tr("同一结算中有行无法读取", "Another row of this settlement cannot be read"));
      if (rows[*g.summary].errors.empty())
        rows[*g.summary].errors.push_back(tr("同一结算中有行无法读取", "Another row of this settlement cannot be read"));
      continue;
    }
    // Reached only when every row of the group is error-free. The summary then has a total-amount
    // and each line an amount, and .value() relies on those normalised texts parsing.
    Money total = Money::parse(text_of(rows[*g.summary].data, "total-amount")).value();
    std::vector<Money> amounts;
    for (auto i : g.lines) amounts.push_back(Money::parse(text_of(rows[i].data, "amount")).value());
    // An empty result is reported as a sum beyond the amount limit.
    auto sum = checked_sum(amounts);
    if (!sum) {
      rows[*g.summary].errors.push_back(tr("结算 " + id + " 明细合计超出金额范围", "Settlement " + id + "'s lines add up beyond the amount limit"));
    } else if (sum->cents != total.cents) {
      const std::string message = tr("结算 " + id + " 明细合计 " + sum->to_string() + " 与结算总额 " + total.to_string() +
                                         " 不符，相差 " + (total - *sum).to_string(),
                                     "Settlement " + id + "'s lines add up to " + sum->to_string() + ", not its total " +
                                         total.to_string() + "; difference " + (total - *sum).to_string());
      // The mismatch goes on the summary and on every line, so the settlement is refused as a
      // whole.
      rows[*g.summary].errors.push_back(message);
      for (auto i : g.lines) rows[i].errors.push_back(message);
    }
    // Lines carry the settlement's currency, so each row reads on its own.
    for (auto i : g.lines)
      if (rows[*g.summary].data.contains("currency")) rows[i].data["currency"] = rows[*g.summary].data["currency"];
  }
}


// Any settlement with this id already in the organisation is a clash. check_key makes this run
// once per settlement id, not once per line.
Result<Verdict> check(db::Sql& sql, const Scope& s, const nlohmann::json& d) {
  // Whether the existing settlement came from an earlier import of this source is not checked
  // here.
  auto found = sql.query_one("SELECT id FROM amazon_settlements WHERE org_id = ? AND settlement_id = ?", s.org_id,
                             text_of(d, "settlement-id"));
  if (!found) return found.error();
  if (*found) return clash(tr("此结算已存在（不是从此来源与账号导入的）", "This settlement exists and did not come from this source and account"));
  return accept();
}

// Inserts one settlement header and returns its new id. A missing total is stored as 0 cents, and
// missing times go in as empty optionals from ms_of.
Result<std::int64_t> insert_summary(db::Sql& sql, const Scope& s, const nlohmann::json& d, std::int64_t now) {
  auto made = sql.query_one(
      "INSERT INTO amazon_settlements (org_id, seller_account, settlement_id, start_at, end_at, deposit_at, total_cents,"
      " currency_code, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      s.org_id, s.account, text_of(d, "settlement-id"), ms_of(d, "settlement-start-date"), ms_of(d, "settlement-end-date"),
      ms_of(d, "deposit-date"), cents_of(d, "total-amount").value_or(0), text_of(d, "currency"), now);
  if (!made) return made.error();
  return (*made)->integer(0);
}

constexpr const char* kLineColumns =
    "org_id, settlement_ref, line_no, transaction_type, order_id, merchant_order_id, adjustment_id, shipment_id,"
    " marketplace_name, amount_type, amount_description, amount_cents, fulfillment_id, posted_at, posted_date,"
    " order_item_code, merchant_order_item_id, merchant_adjustment_item_id, sku, quantity_purchased, promotion_id";
// Must equal both the number of names in kLineColumns and the number of values add_line_values
// pushes per line. Both are 21, and placeholders builds each row's "(?, …)" from it.
constexpr std::size_t kLineWidth = 21;
// Lines per statement: a settlement has thousands, and one round trip per line is what a large
// report's commit would spend its time on.
constexpr std::size_t kLinesPerInsert = 200;

// Appends one line's values in exactly the order of kLineColumns.
void add_line_values(std::vector<db::Value>& params, std::int64_t org_id, std::int64_t settlement_ref, const nlohmann::json& d) {
  // posted_at takes the parsed posted-date-time and falls back to posted-date when the former is
  // absent or does not parse.
  const auto posted = ms_of(d, "posted-date-time") ? ms_of(d, "posted-date-time") : ms_of(d, "posted-date");
  // The text column prefers posted-date-time whenever that key is present, whether or not it
  // parses.
  const std::string posted_text = d.contains("posted-date-time") ? text_of(d, "posted-date-time") : text_of(d, "posted-date");
  std::optional<std::int64_t> quantity;
  // std::stoll throws on text that is not a number, so this relies on the preview's integer
  // normalisation.
  if (d.contains("quantity-purchased")) quantity = std::stoll(text_of(d, "quantity-purchased"));
  // lineNo comes from check_settlements, so only rows that went through it carry a valid line
  // number.
  for (db::Value v : {db::to_value(org_id), db::to_value(settlement_ref), db::to_value(std::stoll(text_of(d, "lineNo"))),
                      db::to_value(text_of(d, "transaction-type")), db::to_value(text_of(d, "order-id")),
                      db::to_value(text_of(d, "merchant-order-id")), db::to_value(text_of(d, "adjustment-id")),
                      db::to_value(text_of(d, "shipment-id")), db::to_value(text_of(d, "marketplace-name")),
                      db::to_value(text_of(d, "amount-type")), db::to_value(text_of(d, "amount-description")),
                      db::to_value(cents_of(d, "amount").value_or(0)), db::to_value(text_of(d, "fulfillment-id")),
                      db::to_value(posted), db::to_value(posted_text), db::to_value(text_of(d, "order-item-code")),
                      db::to_value(text_of(d, "merchant-order-item-id")), db::to_value(text_of(d, "merchant-adjustment-item-id")),
                      db::to_value(text_of(d, "sku")), db::to_value(quantity), db::to_value(text_of(d, "promotion-id"))})
    params.push_back(std::move(v));
}

// Each settlement's summary goes in before its lines, which refer to it; the lines of a settlement
// go in a few hundred per statement, each line's id read back by its number.
Result<std::vector<std::int64_t>> insert(db::Sql& sql, const Scope& s, const std::vector<nlohmann::json>& rows,
                                         std::int64_t now) {
  // ids is indexed like rows, so each input row gets back the id of its own summary or line.
  std::vector<std::int64_t> ids(rows.size());
  // Settlement refs whose sums are recorded at the end. A std::set records each settlement once,
  // in ascending ref order.
  std::set<std::int64_t> touched;
  // Line indexes grouped by settlement id, in file order within each settlement.
  std::map<std::string, std::vector<std::size_t>> lines_of;
  // First pass: all summaries go in, so every line's settlement exists before any line is written.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!is_summary_row(rows[i])) {
      lines_of[text_of(rows[i], "settlement-id")].push_back(i);
      continue;
    }
    auto id = insert_summary(sql, s, rows[i], now);
    if (!id) return id.error();
    ids[i] = *id;
    touched.insert(*id);
  }
  for (const auto& [settlement_id, lines] : lines_of) {
    // Looks the settlement up by id whether it was inserted just now or is already in the
    // database. If it is not found, the commit answers data_changed.
    auto settlement = sql.query_one("SELECT id FROM amazon_settlements WHERE org_id = ? AND settlement_id = ?", s.org_id,
                                    settlement_id);
    if (!settlement) return settlement.error();
    if (!*settlement) return data_changed();
    const std::int64_t ref = (*settlement)->integer(0);
    touched.insert(ref);
    // Chunks of at most kLinesPerInsert lines. For example, 450 lines are written as statements of
    // 200, 200 and 50.
    for (std::size_t from = 0; from < lines.size(); from += kLinesPerInsert) {
      const std::size_t n = std::min(kLinesPerInsert, lines.size() - from);
      std::vector<db::Value> params;
      params.reserve(n * kLineWidth);
      // The line number within the settlement is unique, so it maps each returned row back to its
      // input index without relying on RETURNING order.
      std::map<std::int64_t, std::size_t> row_of_line;
      for (std::size_t k = from; k < from + n; ++k) {
        const auto& d = rows[lines[k]];
        add_line_values(params, s.org_id, ref, d);
        row_of_line[std::stoll(text_of(d, "lineNo"))] = lines[k];
      }
      auto made = sql.query_values(std::string("INSERT INTO amazon_settlement_lines (") + kLineColumns + ") VALUES " +
                                       placeholders(n, kLineWidth) +
                                       " RETURNING id, line_no",
                                   std::move(params));
      if (!made) return made.error();
      // If a different number of rows comes back, ids could not all be filled, so the whole insert
      // fails.
      if (made->size() != n) return make_error("internal", "settlement lines written and read back differ");
      // at() throws if a returned line_no is not among this chunk's lines.
      for (const auto& r : *made) ids[row_of_line.at(r.integer(1))] = r.integer(0);
    }
  }
  // The settlement centre's sums move with the lines, in the same transaction.
  for (auto ref : touched)
    if (auto recorded = settlement::record_settlement(sql, s.org_id, ref); !recorded) return recorded.error();
  return ids;
}

// In the report's own shape: each settlement's summary row, then its lines.
Result<void> each_current(db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
  // Every cell starts empty; each branch fills only the columns its kind of row has.
  const std::size_t field_count = amazon_settlement_fields().size();
  // A NULL money column becomes an empty cell, not 0.00.
  auto money = [](const db::Row& r, std::size_t i) { return r.is_null(i) ? std::string() : Money{r.integer(i)}.to_string(); };
  auto time = [](const db::Row& r, std::size_t i) { return r.is_null(i) ? std::string() : format_utc_iso(r.integer(i)); };
  return sql.each_row(
      [&](const db::Row& r) {
        std::vector<std::string> cells(field_count);
        cells[0] = r.text(0);
        // Column 5 is NULL only in the summary half of the UNION, where the lines half puts
        // l.line_no. Summaries also sort first because their line_no is 0 and line numbers start
        // at 1.
        if (r.is_null(5)) {
          cells[1] = time(r, 1);
          cells[2] = time(r, 2);
          cells[3] = time(r, 3);
          cells[4] = money(r, 4);
          cells[5] = r.text(6);
        } else {
          // Line rows fill cells 6, 7, 11 to 16, 21 and 22 from query columns 7 to 16. The other
          // line cells, such as merchant ids, posted-date-time and promotion-id, stay empty.
          cells[6] = r.text(7);
          cells[7] = r.text(8);
          cells[11] = r.text(9);
          cells[12] = r.text(10);
          cells[13] = r.text(11);
          cells[14] = money(r, 12);
          cells[15] = r.text(13);
          cells[16] = r.text(14);
          cells[21] = r.text(15);
          // quantity_purchased is nullable, so a line without it exports an empty cell.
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

// A settlement goes back only while nothing was built on it: a voucher made from it, a confirmed
// receipt or a payment-platform record matched to its payout. The batch's settlements are held
// first, so a posting that starts meanwhile waits and then finds the settlement gone; their lines
// leave the settlement figures before they are deleted.
Result<void> remove(db::Sql& sql, const Scope& s, const std::vector<std::int64_t>&) {
  // Only summary records of this batch and data set are read, in target_id order. The ids argument
  // is not used; lines are found later through their settlement.
  auto summaries = sql.query(
      "SELECT target_id FROM migration_source_records WHERE org_id = ? AND batch_id = ? AND dataset = ? AND source_key LIKE ?"
      " ORDER BY target_id",
      s.org_id, s.batch_id, s.dataset, "%/summary");
  if (!summaries) return summaries.error();
  // A settlement locked for removal: its database id and its report id.
  struct Held {
    std::int64_t ref = 0;
    std::string settlement_id;
  };
  std::vector<Held> held;
  std::vector<std::string> in_use;
  // Every settlement is locked and checked before anything is deleted, so one in use blocks the
  // whole batch.
  for (const auto& r : *summaries) {
    // Takes an exclusive lock on the settlement row. The LEFT JOIN gives the voucher's type and
    // number for the message when the voucher row exists.
    auto row = sql.query_one(
        "SELECT s.id, s.settlement_id, s.voucher_id, v.voucher_type, v.voucher_no FROM amazon_settlements s"
        " LEFT JOIN vouchers v ON v.org_id = s.org_id AND v.id = s.voucher_id WHERE s.org_id = ? AND s.id = ?" +
            db::lock_clause(sql, db::RowLock::exclusive, "s"),
        s.org_id, r.integer(0));
    if (!row) return row.error();
    // A recorded settlement that no longer exists means the data moved since the import.
    if (!*row) return data_changed();
    const std::string id = (*row)->text(1);
    held.push_back({(*row)->integer(0), id});
    if (!(*row)->is_null(2))
      in_use.push_back(tr("结算 " + id + " 已生成凭证 ", "settlement " + id + " is in voucher ") +
                       ((*row)->is_null(3) ? std::to_string((*row)->integer(2))
                                           : accounting::voucher_label((*row)->text(3), static_cast<int>((*row)->integer(4)))));
    // Only confirmed receipts block removal; other statuses do not.
    auto receipt = sql.query_one(
        "SELECT receipt_no FROM fund_receipts WHERE org_id = ? AND settlement_id = ? AND status = 'confirmed' ORDER BY id", s.org_id,
        id);
    if (!receipt) return receipt.error();
    if (*receipt)
      in_use.push_back(tr("结算 " + id + " 已由收款单 " + (*receipt)->text(0) + " 确认收款",
                          "settlement " + id + " is received by confirmed receipt " + (*receipt)->text(0)));
    // Any payment-platform record with this settlement id blocks removal, whatever its state.
    auto record = sql.query_one(
        "SELECT record_no, id FROM payment_platform_records WHERE org_id = ? AND settlement_id = ? ORDER BY id", s.org_id, id);
    if (!record) return record.error();
    if (*record) {
      // A record without a record number is named by its id as "#id".
      const std::string name = (*record)->text(0).empty() ? "#" + std::to_string((*record)->integer(1)) : (*record)->text(0);
      in_use.push_back(tr("结算 " + id + " 已与支付平台流水 " + name + " 匹配",
                          "settlement " + id + " is matched by payment-platform record " + name));
    }
  }
  if (!in_use.empty()) {
    std::string named;
    // At most ten reasons are joined; more are shown as a trailing "…".
    for (std::size_t i = 0; i < in_use.size() && i < 10; ++i) named += (i ? tr("；", "; ") : "") + in_use[i];
    if (in_use.size() > 10) named += "…";
    return conflict(tr("结算已被使用，导入不能撤销：", "The settlements are in use, so the import cannot be undone: ") + named);
  }
  // For each settlement, its figures leave the settlement sums first, then its lines are deleted,
  // then the settlement itself.
  for (const auto& h : held) {
    if (auto forgot = settlement::forget_settlement(sql, s.org_id, h.ref); !forgot) return forgot;
    auto lines = sql.execute("DELETE FROM amazon_settlement_lines WHERE org_id = ? AND settlement_ref = ?", s.org_id, h.ref);
    if (!lines) return lines.error();
    // voucher_id IS NULL repeats the voucher check on the locked row. Anything other than exactly
    // one deleted row is answered with data_changed.
    auto gone = sql.execute("DELETE FROM amazon_settlements WHERE org_id = ? AND id = ? AND voucher_id IS NULL", s.org_id, h.ref);
    if (!gone) return gone.error();
    if (*gone != 1) return data_changed();
  }
  return {};
}

}  // namespace

// Assembles the data set from the report fields and the local functions. It has no natural_key, so
// rows are matched only by the source keys check_settlements assigns.
Dataset amazon_settlement_dataset() {
  DatasetDef def{std::string(kSettlementDataset), "Amazon 结算明细", "Amazon settlement lines",
                 "Amazon 结算报告（V2 平面文件，制表符分隔）按原列名直接读取；明细合计须等于结算总额",
                 "Amazon settlement report (V2 flat file, tab-separated) read by its own column names; the lines must "
                 "add up to the settlement total",
                 amazon_settlement_fields()};
  // The file's header cells are matched directly against the field keys.
  def.headers_are_keys = true;
  // The cross-row check runs over the whole preview, because a settlement's rows only make sense
  // together.
  def.check_rows = check_settlements;
  // Whether a settlement exists depends on its id alone, so its thousands of lines ask once.
  auto check_key = [](const nlohmann::json& d) { return text_of(d, "settlement-id"); };
  return {std::move(def), {.check = check, .check_key = check_key, .insert = insert, .each_current = each_current, .remove = remove}};
}

}  // namespace tovrel::migration
