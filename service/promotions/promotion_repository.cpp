/*
 * Stores the activities read from coupon and promotion reports and reads them back a page at a
 * time for one organisation. save_activity resolves the store and marketplace through place,
 * upserts the activity row, then rewrites its product list in report order. count and page share
 * list_query and kFrom, so a filter narrows the total and the page alike. page then loads the
 * products of the page's activities in one query and sums the matching settlement lines per
 * activity and currency. Every statement is scoped by org_id.
 */
#include "promotions/promotion_repository.h"

#include <map>

#include "errors.h"
#include "i18n.h"
#include "money.h"

namespace tovrel::promotions {

// This is the text stored in promo_activities.kind. Any kind other than coupon reads as promotion,
// so saving and filtering both go through this one mapping.
std::string_view kind_text(ActivityKind kind) { return kind == ActivityKind::coupon ? "coupon" : "promotion"; }

namespace {

// The store is the Amazon store named like the seller account, as for settlements; the marketplace
// is that store's one the report names by code, name or country, else the report's own text.
Result<std::pair<std::int64_t, std::string>> place(db::Sql& sql, std::int64_t org_id, const Activity& a) {
  auto shop = sql.query_one("SELECT id FROM shops WHERE org_id = ? AND shop_name = ? AND platform_type = 'amazon'", org_id,
                            a.seller_account);
  if (!shop) return shop.error();
  // With no matching store, shop id 0 stands for none and the marketplace stays as the report
  // wrote it. The settlement join in page lets a 0 shop id match any settlement's store.
  if (!*shop) return std::pair<std::int64_t, std::string>{0, a.marketplace};
  const std::int64_t shop_id = (*shop)->integer(0);
  // Each of the three columns is compared without regard to case. The ORDER BY makes the choice
  // repeatable when more than one of the store's marketplaces matches.
  auto market = sql.query_one(
      "SELECT marketplace_code FROM shop_marketplaces WHERE org_id = ? AND shop_id = ?"
      " AND (UPPER(marketplace_code) = UPPER(?) OR UPPER(marketplace_name) = UPPER(?) OR UPPER(country_code) = UPPER(?))"
      " ORDER BY id",
      org_id, shop_id, a.marketplace, a.marketplace, a.marketplace);
  if (!market) return market.error();
  // An unmatched marketplace falls back to the report's text, so marketplace_code may hold a name
  // or a country rather than a code.
  return std::pair<std::int64_t, std::string>{shop_id, *market ? (*market)->text(0) : a.marketplace};
}

// Both joins are LEFT, so an activity without a known store or marketplace still lists; page turns
// the missing names into empty strings. The marketplace join matches only on the exact code that
// place stored.
constexpr const char* kFrom =
    " FROM promo_activities a LEFT JOIN shops sh ON sh.org_id = a.org_id AND sh.id = a.shop_id"
    " LEFT JOIN shop_marketplaces m ON m.org_id = a.org_id AND m.shop_id = a.shop_id AND m.marketplace_code = a.marketplace_code";

// Builds the conditions shared by count and page. Each optional filter adds one more where call on
// top of the organisation and kind.
db::ListQuery list_query(std::int64_t org_id, const ActivityFilter& f) {
  db::ListQuery q("a.org_id", org_id);
  q.where("a.kind = ?", {std::string(kind_text(f.kind))});
  if (f.group_id) {
    // A store group is asked for by its id, as the other profit pages send it, or by its name.
    std::int64_t id = -1;
    // Only an all-digit text shorter than 18 characters is parsed, which keeps stoll from throwing
    // or overflowing. For anything else id stays -1 and the name comparison decides; for example
    // "12" gives 12.
    if (!f.group_id->empty() && f.group_id->size() < 18 &&
        f.group_id->find_first_not_of("0123456789") == std::string::npos)
      id = std::stoll(*f.group_id);
    // Either the id or the store name may match, so "12" finds shop 12 and also a store literally
    // named "12".
    q.where("a.shop_id = ? OR sh.shop_name = ?", {id, *f.group_id});
  }
  // Matches the stored code or the joined marketplace's name, ignoring case. Country codes are not
  // compared here, unlike in place.
  if (f.marketplace_id)
    q.where("UPPER(a.marketplace_code) = UPPER(?) OR UPPER(m.marketplace_name) = UPPER(?)", {*f.marketplace_id, *f.marketplace_id});
  // Substring match on either the activity's name or its report id.
  if (f.search) q.where_any_contains({"a.name", "a.activity_id"}, *f.search);
  return q;
}

}  // namespace

// place runs first, so the store and marketplace are stored as they resolve at the time of this
// import.
Result<std::int64_t> save_activity(db::Sql& sql, std::int64_t org_id, const Activity& a, std::int64_t refreshed_at) {
  auto placed = place(sql, org_id, a);
  if (!placed) return placed.error();
  // One statement decides between adding and updating, so two imports of one report at once
  // leave one activity, the later import's.
  auto saved = sql.query_one(
      "INSERT INTO promo_activities (org_id, kind, activity_id, name, seller_account, shop_id, marketplace_code, discount_type,"
      " currency_code, start_date, end_date, budget_cents, spend_cents, remaining_cents, percent_used_bp, discount_amount_cents,"
      " total_discount_cents, clips, redemptions, sales_cents, promotion_type, status, glance_views, units_sold, revenue_cents,"
      " refreshed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
      " ON CONFLICT (org_id, kind, activity_id) DO UPDATE SET name = excluded.name, seller_account = excluded.seller_account,"
      " shop_id = excluded.shop_id, marketplace_code = excluded.marketplace_code, discount_type = excluded.discount_type,"
      " currency_code = excluded.currency_code, start_date = excluded.start_date, end_date = excluded.end_date,"
      " budget_cents = excluded.budget_cents, spend_cents = excluded.spend_cents, remaining_cents = excluded.remaining_cents,"
      " percent_used_bp = excluded.percent_used_bp, discount_amount_cents = excluded.discount_amount_cents,"
      " total_discount_cents = excluded.total_discount_cents, clips = excluded.clips, redemptions = excluded.redemptions,"
      " sales_cents = excluded.sales_cents, promotion_type = excluded.promotion_type, status = excluded.status,"
      " glance_views = excluded.glance_views, units_sold = excluded.units_sold, revenue_cents = excluded.revenue_cents,"
      " refreshed_at = excluded.refreshed_at RETURNING id",
      org_id, std::string(kind_text(a.kind)), a.activity_id, a.name, a.seller_account, placed->first, placed->second,
      a.discount_type, a.currency, a.start_date, a.end_date, a.budget, a.spend, a.remaining, a.percent_used_bp, a.discount_amount,
      a.total_discount, a.clips, a.redemptions, a.sales, a.promotion_type, a.status, a.glance_views, a.units_sold, a.revenue,
      refreshed_at);
  if (!saved) return saved.error();
  // RETURNING id yields a row on both insert and update, so an empty result is treated as an
  // internal failure.
  if (!*saved) return make_error("internal", "activity saved without an id");
  const std::int64_t id = (*saved)->integer(0);
  // Products are replaced wholesale. Clearing them first means a later report with fewer products,
  // such as one ASIN instead of two, drops the rest.
  auto cleared = sql.execute("DELETE FROM promo_activity_products WHERE org_id = ? AND activity_ref = ?", org_id, id);
  if (!cleared) return cleared.error();
  // position is 1-based and keeps report order, which page sorts the products by.
  for (std::size_t i = 0; i < a.products.size(); ++i) {
    auto added = sql.execute(
        "INSERT INTO promo_activity_products (org_id, activity_ref, position, asin, sku) VALUES (?, ?, ?, ?, ?)", org_id, id,
        static_cast<std::int64_t>(i + 1), a.products[i].asin, a.products[i].sku);
    if (!added) return added.error();
  }
  return id;
}

Result<std::int64_t> PromotionRepository::count(std::int64_t org_id, const ActivityFilter& filter) {
  // Uses the same filters and joins as page, so the total agrees with the rows that get paged.
  return list_query(org_id, filter).count(sql_, kFrom);
}

Result<std::vector<ActivityRow>> PromotionRepository::page(std::int64_t org_id, const ActivityFilter& filter,
                                                           const db::Paging& paging) {
  // The column order here fixes the indexes read below, from 0 (id) to 26 (refreshed_at). Sorting
  // by start date and then id keeps pages stable when dates tie.
  auto rows = list_query(org_id, filter).page(
      sql_,
      std::string("SELECT a.id, a.activity_id, a.name, a.seller_account, a.shop_id, COALESCE(sh.shop_name, ''), a.marketplace_code,"
                  " COALESCE(m.marketplace_name, ''), a.discount_type, a.currency_code, a.start_date, a.end_date, a.budget_cents,"
                  " a.spend_cents, a.remaining_cents, a.percent_used_bp, a.discount_amount_cents, a.total_discount_cents, a.clips,"
                  " a.redemptions, a.sales_cents, a.promotion_type, a.status, a.glance_views, a.units_sold, a.revenue_cents,"
                  " a.refreshed_at") +
          kFrom,
      "a.start_date DESC, a.id DESC", paging);
  if (!rows) return rows.error();
  std::vector<ActivityRow> out;
  // at maps each row id to its index in out, so the products and settlement sums fetched later can
  // be attached by id.
  std::map<std::int64_t, std::size_t> at;
  for (const auto& r : *rows) {
    ActivityRow row;
    row.id = r.integer(0);
    auto& a = row.activity;
    // The kind is not selected; it comes from the filter, which list_query already required the
    // rows to match.
    a.kind = filter.kind;
    a.activity_id = r.text(1);
    a.name = r.text(2);
    a.seller_account = r.text(3);
    row.shop_id = r.integer(4);
    row.shop_name = r.text(5);
    row.marketplace_code = r.text(6);
    row.marketplace_name = r.text(7);
    // marketplace takes the stored code that place resolved, not the report's original text.
    a.marketplace = row.marketplace_code;
    a.discount_type = r.text(8);
    a.currency = r.text(9);
    a.start_date = r.text(10);
    a.end_date = r.text(11);
    // These nine pointers follow columns 12 to 20 in order. Adding a column to the SELECT means
    // shifting this run and every index after it. A NULL stays absent through optional_integer.
    std::optional<std::int64_t>* figures[] = {&a.budget,      &a.spend, &a.remaining, &a.percent_used_bp, &a.discount_amount,
                                              &a.total_discount, &a.clips, &a.redemptions, &a.sales};
    for (std::size_t i = 0; i < std::size(figures); ++i) *figures[i] = r.optional_integer(12 + i);
    a.promotion_type = r.text(21);
    a.status = r.text(22);
    a.glance_views = r.optional_integer(23);
    a.units_sold = r.optional_integer(24);
    a.revenue = r.optional_integer(25);
    row.refreshed_at = r.integer(26);
    at[row.id] = out.size();
    out.push_back(std::move(row));
  }
  // An empty page returns here, before the IN lists are built, since IN () with no placeholders is
  // not valid SQL.
  if (out.empty()) return out;

  // params holds org_id and then one id per row, matching the placeholder order of both queries
  // below. ids is the shared list, for example "?, ?, ?" for three rows.
  std::vector<db::Value> params{org_id};
  std::string ids;
  for (const auto& row : out) {
    ids += ids.empty() ? "?" : ", ?";
    params.emplace_back(row.id);
  }
  auto products = sql_.query_values("SELECT activity_ref, asin, sku FROM promo_activity_products WHERE org_id = ? AND activity_ref IN (" +
                                        ids + ") ORDER BY activity_ref, position",
                                    params);
  if (!products) return products.error();
  // Rows arrive ordered by activity and position, so each product list ends up in report order.
  // Every activity_ref comes from the IN list, so at.at finds it.
  for (const auto& p : *products) out[at.at(p.integer(0))].activity.products.push_back({p.text(1), p.text(2)});

  // A line belongs to the activity whose id it carries as its promotion id, unless both name a
  // store and the stores differ (one promotion id is not reused across sellers, but a guess at one
  // should not take another store's money).
  std::map<std::pair<std::int64_t, std::string>, SettlementDiscount> sums;
  // Sums are keyed by activity row id and settlement currency, giving one entry per currency.
  // Joining the lines on org_id keeps other organisations' settlements out.
  auto read = sql_.each_row_values(
      "SELECT a.id, s.currency_code, l.amount_cents FROM promo_activities a"
      " JOIN amazon_settlement_lines l ON l.org_id = a.org_id AND l.promotion_id = a.activity_id"
      " JOIN amazon_settlements s ON s.org_id = l.org_id AND s.id = l.settlement_ref"
      " WHERE a.org_id = ? AND a.id IN (" + ids + ") AND (a.shop_id = 0 OR s.shop_id = 0 OR s.shop_id = a.shop_id)",
      params, [&](const db::Row& r) -> Result<void> {
        auto& sum = sums[{r.integer(0), r.text(1)}];
        sum.currency = r.text(1);
        // checked_add turns an overflow into an error that fails the whole page, rather than
        // letting the total wrap.
        auto added = checked_add(Money{sum.cents}, Money{r.integer(2)});
        if (!added) return added.error();
        sum.cents = added->cents;
        // lines counts every line summed; for example, two PRM-1 lines in one settlement and one
        // in another give 3.
        ++sum.lines;
        return {};
      });
  if (!read) return read.error();
  // The map is walked in key order, so each activity's entries come out by ascending currency
  // text.
  for (auto& [key, sum] : sums) out[at.at(key.first)].settlement.push_back(sum);
  return out;
}

}  // namespace tovrel::promotions
