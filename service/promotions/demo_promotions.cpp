/*
 * Seeds demo coupons, promotions and a recent settlement for each of two stores. It writes
 * tab-separated text in each data set's column layout and imports it the way an uploaded file is
 * imported: read, mapped from its headers, classified row by row, then inserted. Each store's
 * first three listings, in id order, become the products. All dates count from now_ms in UTC, so
 * the current activities stay current whenever the seed runs. The first invalid row, failed query
 * or failed insert stops the seeding with its error.
 */
#include "promotions/demo_promotions.h"

#include <string>
#include <vector>

#include "date.h"
#include "errors.h"
#include "migration/dataset_rules.h"
#include "migration/dataset_store.h"
#include "migration/datasets/datasets.h"
#include "migration/source_time.h"
#include "migration/tabular_file.h"
#include "money.h"

namespace tovrel::promotions {

namespace {

// Demo data arrives as a seller's files would, through the data sets' own rules.
Result<void> import_text(db::Sql& sql, const demo::DemoOrgs& orgs, std::string_view dataset_id, const std::string& account,
                         const std::string& text, std::int64_t now_ms) {
  // Both the data set's rules and its store must exist, or the import fails as an internal error.
  const auto* dataset = migration::find_dataset(dataset_id);
  const auto* store = migration::find_store(dataset_id);
  if (!dataset || !store) return make_error("internal", "no data set " + std::string(dataset_id));
  auto table = migration::read_delimited(text, {});
  if (!table) return table.error();
  // Dates in the demo text are read as UTC, matching the utc_date_of used when seeding.
  const auto zone = migration::SourceZone::load("UTC");
  if (!zone) return zone.error();
  // The column mapping is suggested from the headers alone, so the header names written below must
  // be ones the data set recognises. A row that is not valid fails the seed with its row number
  // and first error; it is not skipped.
  auto rows = migration::classify_rows(*dataset, *table, migration::suggest_mapping(*dataset, table->headers), *zone);
  std::vector<nlohmann::json> data;
  for (const auto& r : rows) {
    if (r.status != "valid")
      return make_error("internal", "demo " + std::string(dataset_id) + " row " + std::to_string(r.row_number) + " is " + r.status +
                                        (r.errors.empty() ? std::string() : ": " + r.errors.front()));
    data.push_back(r.data);
  }
  // The demo org and its admin own the rows, and the store name serves as the account.
  const migration::Scope scope{orgs.demo_org_id, orgs.demo_admin_id, std::string(dataset_id), "amazon", account};
  auto inserted = store->insert(sql, scope, data, now_ms);
  if (!inserted) return inserted.error();
  return {};
}

struct Listing {
  std::string asin, sku, marketplace, currency;
};

// Listings of the named store in one country, in id order, so the seed picks the same three each
// time. A listing is found only if its shop and shop marketplace rows exist.
Result<std::vector<Listing>> listings_of(db::Sql& sql, std::int64_t org_id, const std::string& store, const std::string& country) {
  auto rows = sql.query(
      "SELECT l.asin, l.platform_sku, m.marketplace_code, m.currency_code FROM listings l"
      " JOIN shops s ON s.org_id = l.org_id AND s.id = l.shop_id"
      " JOIN shop_marketplaces m ON m.org_id = l.org_id AND m.shop_id = l.shop_id AND m.marketplace_code = l.marketplace_code"
      " WHERE l.org_id = ? AND s.shop_name = ? AND m.country_code = ? ORDER BY l.id",
      org_id, store, country);
  if (!rows) return rows.error();
  std::vector<Listing> out;
  for (const auto& r : *rows) out.push_back({r.text(0), r.text(1), r.text(2), r.text(3)});
  return out;
}

struct Store {
  const char *name, *country, *marketplace_name;
};
// Stores are looked up by shop_name, so these names must match the demo catalogue's shops.
// marketplace_name is written into the settlement lines.
const Store kStores[] = {{"Tovrel Home 北美店", "US", "Amazon.com"}, {"Tovrel Home 欧洲店", "DE", "Amazon.de"}};

}  // namespace

Result<void> seed_demo_promotions(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms) {
  const Date today = utc_date_of(now_ms);
  // The current window runs from 30 days ago to 15 days ahead, and the ended one from 75 to 45
  // days ago. So one set of activities is running and the other is over.
  const std::string start = add_days(today, -30).to_string(), end = add_days(today, 15).to_string();
  const std::string ended = add_days(today, -45).to_string(), began = add_days(today, -75).to_string();
  int store_no = 0;
  for (const auto& store : kStores) {
    auto listings = listings_of(sql, orgs.demo_org_id, store.name, store.country);
    if (!listings) return listings.error();
    // With fewer than three listings, the whole seed returns success at once, without seeding this
    // store or any later one.
    if (listings->size() < 3) return {};  // the catalogue did not load; nothing to promote
    const auto& l = *listings;
    // The first listing's currency and marketplace are used on every row for this store.
    const std::string cur = l[0].currency, market = l[0].marketplace, tag = store.country;
    // store_no counts only stores that reach this point and numbers the lightning deal id, for
    // example PRM-US-LD1 and then PRM-DE-LD2.
    ++store_no;
    const std::string coupon_a = "CPN-" + tag + "-LAMP15", coupon_b = "CPN-" + tag + "-MUG5";
    const std::string promo_a = "PRM-" + tag + "-BUNDLE", promo_b = "PRM-" + tag + "-LD" + std::to_string(store_no);

    std::string coupons =
        "Coupon ID\tCoupon Name\tMarketplace\tDiscount Type\tDiscount Amount\tCurrency\tStart Date\tEnd Date\tBudget\t"
        "Budget Spent\tBudget Remaining\tBudget Used (%)\tTotal Discount\tClips\tRedemptions\tSales\tASIN\tSKU\n";
    auto coupon_row = [&](const std::string& id, const std::string& name, const char* type, const char* amount, const std::string& from,
                          const std::string& to, const char* budget, const char* spent, const char* left, const char* share,
                          const char* total, const char* clips, const char* redemptions, const char* sales, const Listing& p) {
      coupons += id + "\t" + name + "\t" + market + "\t" + type + "\t" + amount + "\t" + cur + "\t" + from + "\t" + to + "\t" +
                 budget + "\t" + spent + "\t" + left + "\t" + share + "\t" + total + "\t" + clips + "\t" + redemptions + "\t" +
                 sales + "\t" + p.asin + "\t" + p.sku + "\n";
    };
    // The budget figures agree: 1240.50 spent plus 759.50 left is the 2000.00 budget, and 62.03 is
    // the share used.
    coupon_row(coupon_a, "台灯立减 15%", "PERCENT_OFF_LIST_PRICE", "15.00", start, end, "2000.00", "1240.50", "759.50", "62.03",
               "1240.50", "3120", "264", "7421.36", l[0]);
    // coupon_b is written once per product, for l[1] and l[2], with the same id and figures. It
    // has used all 500.00 of its budget.
    coupon_row(coupon_b, "家居满减", "AMOUNT_OFF_LIST_PRICE", "5.00", began, ended, "500.00", "500.00", "0.00", "100",
               "500.00", "1408", "100", "1399.00", l[1]);
    coupon_row(coupon_b, "家居满减", "AMOUNT_OFF_LIST_PRICE", "5.00", began, ended, "500.00", "500.00", "0.00", "100",
               "500.00", "1408", "100", "1399.00", l[2]);
    if (auto ok = import_text(sql, orgs, migration::kCouponDataset, store.name, coupons, now_ms); !ok) return ok;

    std::string promos =
        "Promotion ID\tPromotion Name\tMarketplace\tType\tStatus\tDiscount Type\tCurrency\tStart Date\tEnd Date\t"
        "Glance Views\tUnits Sold\tRevenue\tASIN\tSKU\n";
    auto promo_row = [&](const std::string& id, const std::string& name, const char* type, const char* status, const char* discount,
                         const std::string& from, const std::string& to, const char* views, const char* units, const char* revenue,
                         const Listing& p) {
      promos += id + "\t" + name + "\t" + market + "\t" + type + "\t" + status + "\t" + discount + "\t" + cur + "\t" + from + "\t" +
                to + "\t" + views + "\t" + units + "\t" + revenue + "\t" + p.asin + "\t" + p.sku + "\n";
    };
    // promo_a covers l[0] and l[2]. promo_b, the ended lightning deal, covers only l[2].
    promo_row(promo_a, "家居两件九折", "Buy One Get One", "Active", "PERCENT_OFF_LIST_PRICE", start, end, "18240", "312", "9876.40", l[0]);
    promo_row(promo_a, "家居两件九折", "Buy One Get One", "Active", "PERCENT_OFF_LIST_PRICE", start, end, "18240", "312", "9876.40", l[2]);
    promo_row(promo_b, "秒杀 地毯", "Lightning Deal", "Ended", "AMOUNT_OFF_LIST_PRICE", began, ended, "9530", "87", "4350.13", l[2]);
    if (auto ok = import_text(sql, orgs, migration::kPromotionDataset, store.name, promos, now_ms); !ok) return ok;

    // A settlement of the last days with orders under the lamp coupon and the bundle promotion;
    // the lightning deal and the mug coupon have none, as happens when a settlement is not in yet.
    const std::string day = add_days(today, -6).to_string(), settlement_id = "DEMO-PROMO-" + tag;
    struct Line {
      std::string order, type, description;
      std::int64_t cents;
      std::string sku, qty, promotion;
    };
    // Promotion lines carry the activity id and negative cents. Under coupon_a, -495 is 15% of
    // 3299 (494.85 rounded) and -990 is 15% of 6598. promo_a takes -600 from the 5999 principal
    // and -120 on shipping.
    const std::vector<Line> lines = {
        {"111-9000001-" + tag + "01", "ItemPrice", "Principal", 3299, l[0].sku, "1", ""},
        {"111-9000001-" + tag + "01", "Promotion", "Principal", -495, l[0].sku, "", coupon_a},
        {"111-9000002-" + tag + "02", "ItemPrice", "Principal", 6598, l[0].sku, "2", ""},
        {"111-9000002-" + tag + "02", "Promotion", "Principal", -990, l[0].sku, "", coupon_a},
        {"111-9000003-" + tag + "03", "ItemPrice", "Principal", 5999, l[2].sku, "1", ""},
        {"111-9000003-" + tag + "03", "Promotion", "Principal", -600, l[2].sku, "", promo_a},
        {"111-9000003-" + tag + "03", "Promotion", "Shipping", -120, l[2].sku, "", promo_a},
    };
    // The lines sum to 13691 cents, which goes into the summary row's total-amount.
    std::int64_t total = 0;
    for (const auto& line : lines) total += line.cents;
    std::string report =
        "settlement-id\tsettlement-start-date\tsettlement-end-date\tdeposit-date\ttotal-amount\tcurrency\ttransaction-type\t"
        "order-id\tmarketplace-name\tamount-type\tamount-description\tamount\tposted-date\tsku\tquantity-purchased\tpromotion-id\n";
    // The summary row holds the period from eight to four days ago, the deposit two days ago, the
    // total and the currency, with the ten order columns blank. The posting day, six days ago,
    // falls inside both the period and the current activity window.
    report += settlement_id + "\t" + add_days(today, -8).to_string() + "\t" + add_days(today, -4).to_string() + "\t" +
              add_days(today, -2).to_string() + "\t" + Money{total}.to_string() + "\t" + cur + "\t\t\t\t\t\t\t\t\t\t\n";
    // Each line row leaves the five summary columns after the id blank and names the marketplace
    // by its site name. Quantity stays blank on promotion lines.
    for (const auto& line : lines)
      report += settlement_id + "\t\t\t\t\t\tOrder\t" + line.order + "\t" + store.marketplace_name + "\t" + line.type + "\t" +
                line.description + "\t" + Money{line.cents}.to_string() + "\t" + day + "\t" + line.sku + "\t" + line.qty + "\t" +
                line.promotion + "\n";
    if (auto ok = import_text(sql, orgs, migration::kSettlementDataset, store.name, report, now_ms); !ok) return ok;
  }
  return {};
}

}  // namespace tovrel::promotions
