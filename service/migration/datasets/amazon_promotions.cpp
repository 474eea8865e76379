// Amazon's coupon and promotion performance reports, read by their own column names as Amazon
// writes them: one row per product of an activity, the activity's figures repeated on each.
#include <algorithm>
#include <map>

#include "auth/crypto.h"
#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"
#include "promotions/promotion_repository.h"
#include "promotions/promotion_rules.h"

namespace tovrel::migration {

namespace {

using promotions::Activity;
using promotions::ActivityKind;

// Builds a field whose key is the report's own column name; required sets both required and
// row_required, and no aliases are given because headers_are_keys makes the key itself the column
// to match.
FieldDef column(std::string key, std::string zh, std::string en, bool required, FieldKind kind = FieldKind::text) {
  return FieldDef{std::move(key), std::move(zh), std::move(en), required, required, kind, {}};
}

// The product columns: activity_part strips them before rows are compared, insert_report reads
// them per row, and each_current writes them last from the joined product row.
constexpr const char* kAsin = "ASIN";
constexpr const char* kSku = "SKU";
// check_reports replaces this percent with its basis points written as Money text, which
// activity_of reads back through cents_of into percent_used_bp.
constexpr const char* kShare = "Budget Used (%)";

// The kind selects which fields activity_of reads and filters each_current's query; id_column
// groups rows into one activity in both check_reports and insert_report.
struct Report {
  ActivityKind kind;
  const char* id_column;
};
constexpr Report kCoupons{ActivityKind::coupon, "Coupon ID"};
constexpr Report kPromotions{ActivityKind::promotion, "Promotion ID"};

// The order here must match the 18 cells each_current builds for a coupon, since the current data
// is read back in field order; only the coupon ID is required.
std::vector<FieldDef> coupon_fields() {
  return {column("Coupon ID", "优惠券 ID", "Coupon ID", true),
          column("Coupon Name", "优惠券名称", "Coupon name", false),
          column("Marketplace", "站点", "Marketplace", false),
          column("Discount Type", "折扣类型", "Discount type", false),
          column("Discount Amount", "折扣", "Discount amount", false, FieldKind::money),
          column("Currency", "币种", "Currency", false, FieldKind::currency),
          column("Start Date", "开始日期", "Start date", false, FieldKind::day),
          column("End Date", "结束日期", "End date", false, FieldKind::day),
          column("Budget", "预算", "Budget", false, FieldKind::money),
          column("Budget Spent", "已用预算", "Budget spent", false, FieldKind::money),
          column("Budget Remaining", "剩余预算", "Budget remaining", false, FieldKind::money),
          column(kShare, "预算使用率", "Budget used (%)", false),
          column("Total Discount", "折扣总额", "Total discount", false, FieldKind::money),
          column("Clips", "领取次数", "Clips", false, FieldKind::integer),
          column("Redemptions", "抵用次数", "Redemptions", false, FieldKind::integer),
          column("Sales", "销售额", "Sales", false, FieldKind::money),
          column(kAsin, "ASIN", "ASIN", false),
          column(kSku, "SKU", "SKU", false)};
}

// The order must match the 14 cells each_current builds for a promotion; Type and Status come from
// query columns 16 and 17.
std::vector<FieldDef> promotion_fields() {
  return {column("Promotion ID", "促销 ID", "Promotion ID", true),
          column("Promotion Name", "促销名称", "Promotion name", false),
          column("Marketplace", "站点", "Marketplace", false),
          column("Type", "类型", "Type", false),
          column("Status", "状态", "Status", false),
          column("Discount Type", "折扣类型", "Discount type", false),
          column("Currency", "币种", "Currency", false, FieldKind::currency),
          column("Start Date", "开始日期", "Start date", false, FieldKind::day),
          column("End Date", "结束日期", "End date", false, FieldKind::day),
          column("Glance Views", "浏览次数", "Glance views", false, FieldKind::integer),
          column("Units Sold", "销售量", "Units sold", false, FieldKind::integer),
          column("Revenue", "收益", "Revenue", false, FieldKind::money),
          column(kAsin, "ASIN", "ASIN", false),
          column(kSku, "SKU", "SKU", false)};
}

// What the activity itself says on a row: everything but its product.
nlohmann::json activity_part(const nlohmann::json& data) {
  // Erasing a key the row does not have does nothing, so a row without ASIN or SKU compares the
  // same way.
  nlohmann::json out = data;
  out.erase(kAsin);
  out.erase(kSku);
  return out;
}

// All rows of one activity must state it alike; a file whose rows disagree cannot say which to keep.
// Each row's source key carries a digest of its whole activity, so the report imported again
// unchanged is skipped as a duplicate, and a later report with new figures for an activity is
// read afresh and brought in over it, instead of stopping at "imported before with other content".
void check_reports(std::vector<PreviewRow>& rows, const Report& report) {
  // Row indexes per activity id, in file order; a row with a blank id joins no group and keeps its
  // default source key.
  std::map<std::string, std::vector<std::size_t>> by_activity;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto& row = rows[i];
    // A share that cannot be read stays as written and gets an error; one that can is rewritten
    // before rows are compared, so "45" and "45.0" can agree.
    if (row.data.contains(kShare)) {
      auto bp = promotions::percent_basis_points(text_of(row.data, kShare));
      if (!bp) {
        row.errors.push_back(tr("预算使用率须是 0 到 100 的数字：" + text_of(row.data, kShare).substr(0, 40),
                                "Budget used must be a number from 0 to 100: " + text_of(row.data, kShare).substr(0, 40)));
      } else {
        row.data[kShare] = Money{*bp}.to_string();
      }
    }
    // Normalised before the comparison below, so rows are compared, and later saved, by the code
    // rather than the written text.
    if (row.data.contains("Discount Type"))
      row.data["Discount Type"] = promotions::discount_type_code(text_of(row.data, "Discount Type"));
    const std::string id = text_of(row.data, report.id_column);
    if (!id.empty()) by_activity[id].push_back(i);
  }
  // Disagreement marks every row of the activity, not only the odd one out, since none can be
  // chosen as the true one.
  for (auto& [id, members] : by_activity) {
    const auto first = activity_part(rows[members.front()].data);
    // The comparison uses the values as rewritten above.
    const bool agree = std::all_of(members.begin(), members.end(), [&](std::size_t i) { return activity_part(rows[i].data) == first; });
    if (!agree)
      for (auto i : members)
        rows[i].errors.push_back(tr("同一活动 " + id + " 的各行内容不一致（预算、日期等须相同）",
                                    "The rows of activity " + id + " disagree (budget, dates and the rest must match)"));
    // The digest covers every member row, products included, in file order, so a changed figure, a
    // new product or a reordered row gives every row of the activity a new key.
    std::string whole;
    for (auto i : members) whole += rows[i].data.dump() + "\n";
    const std::string digest = auth::sha256_hex(whole).substr(0, 16);
    // For activity "C1" with two rows the keys are "C1/1/<digest>" and "C1/2/<digest>", the row
    // number keeping keys distinct within the activity.
    for (std::size_t n = 0; n < members.size(); ++n)
      rows[members[n]].source_key = id + "/" + std::to_string(n + 1) + "/" + digest;
  }
}

// A missing key gives nullopt, so a blank count stays absent instead of becoming zero.
std::optional<std::int64_t> count_of(const nlohmann::json& d, const char* key) {
  return d.contains(key) ? std::optional<std::int64_t>(std::stoll(text_of(d, key))) : std::nullopt;
}

// Called with the activity's first row only; the rows agree because check_rows refused any that
// did not.
Activity activity_of(const Report& report, const Scope& s, const nlohmann::json& d) {
  Activity a;
  a.kind = report.kind;
  a.activity_id = text_of(d, report.id_column);
  a.seller_account = s.account;
  a.marketplace = text_of(d, "Marketplace");
  a.discount_type = text_of(d, "Discount Type");
  a.currency = text_of(d, "Currency");
  a.start_date = text_of(d, "Start Date");
  a.end_date = text_of(d, "End Date");
  if (report.kind == ActivityKind::coupon) {
    a.name = text_of(d, "Coupon Name");
    a.budget = cents_of(d, "Budget");
    a.spend = cents_of(d, "Budget Spent");
    a.remaining = cents_of(d, "Budget Remaining");
    // A stated share is used as given; otherwise it is derived from the budget and the amount
    // spent.
    a.percent_used_bp = d.contains(kShare) ? cents_of(d, kShare) : promotions::spent_share(a.budget, a.spend);
    a.discount_amount = cents_of(d, "Discount Amount");
    a.total_discount = cents_of(d, "Total Discount");
    a.clips = count_of(d, "Clips");
    a.redemptions = count_of(d, "Redemptions");
    a.sales = cents_of(d, "Sales");
  } else {
    a.name = text_of(d, "Promotion Name");
    a.promotion_type = text_of(d, "Type");
    a.status = text_of(d, "Status");
    a.glance_views = count_of(d, "Glance Views");
    a.units_sold = count_of(d, "Units Sold");
    a.revenue = cents_of(d, "Revenue");
  }
  return a;
}

// The rows of one activity become it, with one product per row that names one; every row's target
// is the activity.
Result<std::vector<std::int64_t>> insert_report(const Report& report, db::Sql& sql, const Scope& s,
                                                const std::vector<nlohmann::json>& rows, std::int64_t now) {
  // One target id per input row, filled below with the id of the activity the row belongs to.
  std::vector<std::int64_t> ids(rows.size());
  // Keeps activities in the order they first appear, since the map alone would visit them sorted
  // by id and the rows are to be written in file order.
  std::vector<std::string> order;
  std::map<std::string, std::vector<std::size_t>> members;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string id = text_of(rows[i], report.id_column);
    auto& list = members[id];
    if (list.empty()) order.push_back(id);
    list.push_back(i);
  }
  for (const auto& id : order) {
    const auto& list = members[id];
    Activity a = activity_of(report, s, rows[list.front()]);
    for (auto i : list)
      if (rows[i].contains(kAsin) || rows[i].contains(kSku)) a.products.push_back({text_of(rows[i], kAsin), text_of(rows[i], kSku)});
    // On failure the error is returned at once; activities already saved remain in the commit's
    // transaction.
    auto saved = promotions::save_activity(sql, s.org_id, a, now);
    if (!saved) return saved.error();
    for (auto i : list) ids[i] = *saved;
  }
  return ids;
}

// In the report's own shape: one row per product, the activity's figures on each.
Result<void> each_current(const Report& report, db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
  const bool coupon = report.kind == ActivityKind::coupon;
  // A null column becomes an empty cell, matching a blank value in an imported report.
  auto money = [](const db::Row& r, std::size_t i) { return r.is_null(i) ? std::string() : Money{r.integer(i)}.to_string(); };
  auto count = [](const db::Row& r, std::size_t i) { return r.is_null(i) ? std::string() : std::to_string(r.integer(i)); };
  // The LEFT JOIN with COALESCE gives an activity with no products one row with empty ASIN and
  // SKU; ordering by a.id and p.position keeps each activity's products together in their saved
  // order.
  return sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        std::vector<std::string> cells;
        if (coupon)
          cells = {r.text(0),     r.text(1),     r.text(2),     r.text(3),     money(r, 4),   r.text(5),
                   r.text(6),     r.text(7),     money(r, 8),   money(r, 9),   money(r, 10),  money(r, 11),
                   money(r, 12),  count(r, 13),  count(r, 14),  money(r, 15),  r.text(22),    r.text(23)};
        else
          cells = {r.text(0),    r.text(1),    r.text(2),    r.text(16),   r.text(17), r.text(3),   r.text(5),
                   r.text(6),    r.text(7),    count(r, 18), count(r, 19), money(r, 20), r.text(22), r.text(23)};
        return visit(cells);
      },
      "SELECT a.activity_id, a.name, a.marketplace_code, a.discount_type, a.discount_amount_cents, a.currency_code, a.start_date,"
      " a.end_date, a.budget_cents, a.spend_cents, a.remaining_cents, a.percent_used_bp, a.total_discount_cents, a.clips,"
      " a.redemptions, a.sales_cents, a.promotion_type, a.status, a.glance_views, a.units_sold, a.revenue_cents, a.id,"
      " COALESCE(p.asin, ''), COALESCE(p.sku, '') FROM promo_activities a"
      " LEFT JOIN promo_activity_products p ON p.org_id = a.org_id AND p.activity_ref = a.id"
      " WHERE a.org_id = ? AND a.kind = ? ORDER BY a.id, p.position",
      org_id, std::string(promotions::kind_text(report.kind)));
}

// No database check, no prepare, no check_key and no remove are set, so every valid row is
// accepted at preview and commit, and batches of these data sets cannot be undone.
Dataset report_dataset(const Report& report, DatasetDef def) {
  def.headers_are_keys = true;
  def.check_rows = [report](std::vector<PreviewRow>& rows) { check_reports(rows, report); };
  DatasetStore store;
  // Every row passes; whether an activity exists already is left to save_activity at the commit.
  store.check = [](db::Sql&, const Scope&, const nlohmann::json&) -> Result<Verdict> { return accept(); };
  store.insert = [report](db::Sql& sql, const Scope& s, const std::vector<nlohmann::json>& rows, std::int64_t now) {
    return insert_report(report, sql, s, rows, now);
  };
  store.each_current = [report](db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
    return each_current(report, sql, org_id, visit);
  };
  return {std::move(def), std::move(store)};
}

}  // namespace

// The coupon data set: coupon fields, grouped and saved by Coupon ID.
Dataset amazon_coupons_dataset() {
  return report_dataset(kCoupons, {std::string(kCouponDataset), "Amazon 优惠券业绩", "Amazon coupon performance",
                                   "Amazon 优惠券业绩报告按原列名读取，每个商品一行；再次导入时更新已有优惠券，来源账号为店铺名",
                                   "Amazon coupon performance report read by its own column names, one row per product; a "
                                   "later import updates the coupons it names; the source account is the store's name",
                                   coupon_fields()});
}

// The promotion data set: promotion fields, grouped and saved by Promotion ID.
Dataset amazon_promotions_dataset() {
  return report_dataset(kPromotions,
                        {std::string(kPromotionDataset), "Amazon 促销业绩", "Amazon promotion performance",
                         "Amazon 促销业绩报告按原列名读取，每个商品一行；再次导入时更新已有促销，来源账号为店铺名",
                         "Amazon promotion performance report read by its own column names, one row per product; a later "
                         "import updates the promotions it names; the source account is the store's name",
                         promotion_fields()});
}

}  // namespace tovrel::migration
