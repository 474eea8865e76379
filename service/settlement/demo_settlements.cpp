#include "settlement/demo_settlements.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "date.h"
#include "errors.h"
#include "migration/dataset_store.h"
#include "migration/source_time.h"
#include "migration/tabular_file.h"
#include "money.h"

namespace tovrel::settlement {

namespace {

struct Product {
  const char *sku, *name, *category, *brand;
  std::int64_t cost_cents, price_cents;  // unit cost in yuan, price in US cents (other currencies scale it)
};
const Product kProducts[] = {
    {"TH-LAMP-01", "北欧木质台灯", "家居照明", "Tovrel Home", 4850, 3299},  {"TH-MUG-12", "陶瓷马克杯 12oz", "厨房餐具", "Tovrel Home", 1260, 1499},
    {"TH-RUG-03", "棉麻地毯 120x180", "家居纺织", "Tovrel Home", 8900, 5999}, {"TO-TENT-02", "双人速开帐篷", "户外露营", "Tovrel Outdoor", 16800, 8999},
    {"TO-LAMP-07", "充电露营灯", "户外露营", "Tovrel Outdoor", 3520, 2499}, {"TK-KNIFE-05", "大马士革主厨刀", "厨房刀具", "Tovrel Kitchen", 9600, 6499},
    {"TK-BOARD-02", "竹制砧板三件套", "厨房餐具", "Tovrel Kitchen", 2830, 2999},
};

struct Market {
  const char *store, *country, *name, *currency, *owner;
  int orders;             // orders per fortnight
  int price_percent;      // price in this currency as a percent of the US price
  bool day_first;         // the marketplace writes dd.mm.yyyy and decimal commas
  const char* sku_prefix;
};
const Market kMarkets[] = {
    {"Tovrel Home 北美店", "US", "Amazon.com", "USD", "张伟", 8, 100, false, "TH"},
    {"Tovrel Home 北美店", "CA", "Amazon.ca", "CAD", "李娜", 2, 135, false, "TH"},
    {"Tovrel Outdoor 北美店", "US", "Amazon.com", "USD", "王磊", 6, 100, false, "TO"},
    {"Tovrel Outdoor 北美店", "CA", "Amazon.ca", "CAD", "王磊", 2, 135, false, "TO"},
    {"Tovrel Home 欧洲店", "UK", "Amazon.co.uk", "GBP", "李娜", 4, 80, false, "TH"},
    {"Tovrel Home 欧洲店", "DE", "Amazon.de", "EUR", "陈静", 4, 92, true, "TH"},
    {"Tovrel Home 欧洲店", "FR", "Amazon.fr", "EUR", "陈静", 2, 92, true, "TH"},
    {"Tovrel Kitchen 欧洲店", "DE", "Amazon.de", "EUR", "陈静", 4, 92, true, "TK"},
    {"Tovrel Kitchen 欧洲店", "FR", "Amazon.fr", "EUR", "陈静", 2, 92, true, "TK"},
};

// Two years less a few weeks, so every line's day is inside the demo company's two years of rates
// whatever the time zone.
constexpr int kMostFortnights = 51;

struct Random {
  std::uint64_t state;
  std::int64_t below(std::int64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::int64_t>((state >> 33) % static_cast<std::uint64_t>(n));
  }
};

std::string two(int v) {
  char out[4];
  std::snprintf(out, sizeof out, "%02d", v);
  return out;
}

std::string day_text(const Date& d, bool day_first) {
  return day_first ? two(d.day) + "." + two(d.month) + "." + std::to_string(d.year) : d.to_string();
}
std::string time_text(const Date& d, bool day_first, int hour) {
  return day_text(d, day_first) + " " + two(hour) + ":00:00 UTC";
}
std::string money_text(std::int64_t cents, bool day_first) {
  std::string text = Money{cents}.to_string();
  if (day_first) text[text.size() - 3] = ',';
  return text;
}

// One marketplace's two years of settlements as its report file says them.
// Settlements run a fortnight each on a grid that ends with the last one; the first starts on
// first_day and may be shorter, as an account's first settlement is.
std::string settlement_report(const Market& m, const Date& grid_start, const Date& first_day, Random& rnd, int market_no) {
  std::string out =
      "settlement-id\tsettlement-start-date\tsettlement-end-date\tdeposit-date\ttotal-amount\tcurrency\ttransaction-type\t"
      "order-id\tmarketplace-name\tamount-type\tamount-description\tamount\tposted-date\tsku\tquantity-purchased\n";
  std::vector<const Product*> sold;
  for (const auto& p : kProducts)
    if (std::string_view(p.sku).starts_with(m.sku_prefix)) sold.push_back(&p);
  for (int f = 0; f < kMostFortnights; ++f) {
    const Date end = add_days(grid_start, 14 * (f + 1)), deposit = add_days(end, 2);
    if (!(first_day < end)) continue;
    const Date start = first_day < add_days(grid_start, 14 * f) ? add_days(grid_start, 14 * f) : first_day;
    const int days = static_cast<int>(days_since_epoch(end) - days_since_epoch(start));
    const auto within = [&](int offset) { return add_days(start, std::min(offset, days - 1)); };
    const std::string id = std::to_string(20'000'000'000LL + market_no * 1000 + f);
    std::string lines;
    std::int64_t total = 0;
    auto line = [&](const std::string& type, const std::string& order, const std::string& amount_type, const std::string& desc,
                    std::int64_t cents, const Date& at, const std::string& msku, const std::string& qty) {
      total += cents;
      lines += id + "\t\t\t\t\t\t" + type + "\t" + order + "\t" + (order.empty() ? "" : m.name) + "\t" + amount_type + "\t" + desc + "\t" +
               money_text(cents, m.day_first) + "\t" + day_text(at, m.day_first) + "\t" + msku + "\t" + qty + "\n";
    };
    // A little growth over the two years and a busier fourth quarter.
    const int orders = std::max(1, (m.orders + f / 20 + (start.month >= 10 ? m.orders / 2 : 0)) * days / 14);
    std::int64_t sales = 0;
    for (int o = 0; o < orders; ++o) {
      const Product& p = *sold[static_cast<std::size_t>(rnd.below(static_cast<std::int64_t>(sold.size())))];
      const Date at = add_days(start, static_cast<int>(rnd.below(days)));
      const std::int64_t qty = 1 + (rnd.below(5) == 0);
      const std::int64_t principal = p.price_cents * m.price_percent / 100 * qty;
      const std::string order = std::string(m.day_first ? "302-" : "111-") + std::to_string(1'000'000 + market_no * 100'000 + f * 100 + o);
      const std::string msku = std::string(p.sku) + "-" + m.country;
      sales += principal;
      line("Order", order, "ItemPrice", "Principal", principal, at, msku, std::to_string(qty));
      line("Order", order, "ItemFees", "Commission", -principal * 15 / 100, at, msku, "");
      line("Order", order, "ItemFees", "FBAPerUnitFulfillmentFee", -(399 + 120 * (qty - 1)) * m.price_percent / 100, at, msku, "");
      if (rnd.below(12) == 0) {
        const Date back = add_days(at, 3) < end ? add_days(at, 3) : at;
        line("Refund", order, "ItemPrice", "Principal", -principal, back, msku, "");
        line("Refund", order, "ItemFees", "Commission", principal * 15 / 100, back, msku, "");
      }
    }
    line("other-transaction", "", "other-transaction", "Subscription Fee", -3999 * m.price_percent / 100, within(1), "", "");
    line("ServiceFee", "", "Cost of Advertising", "TransactionTotalAmount", -sales * (6 + rnd.below(6)) / 100, within(7), "", "");
    // A fortnight whose fees and refunds outweigh its sales pays nothing out: Amazon charges the
    // seller's card for the difference, as its reports show, and nothing stays owed either way.
    if (total < 0) line("other-transaction", "", "other-transaction", "Successful charge", -total, within(days - 1), "", "");
    out += id + "\t" + time_text(start, m.day_first, 0) + "\t" + time_text(end, m.day_first, 0) + "\t" + time_text(deposit, m.day_first, 8) +
           "\t" + money_text(total, m.day_first) + "\t" + m.currency + "\t\t\t\t\t\t\t\t\t\n" + lines;
  }
  return out;
}

// The file through the migration's reading, checks and insert, as a committed import would go.
Result<void> import_text(db::Sql& sql, const demo::DemoOrgs& orgs, std::string_view dataset_id, const std::string& account,
                         const std::string& text, std::int64_t now_ms) {
  const auto* dataset = migration::find_dataset(dataset_id);
  const auto* store = migration::find_store(dataset_id);
  if (!dataset || !store) return make_error("internal", "no data set " + std::string(dataset_id));
  auto table = migration::read_delimited(text, {});
  if (!table) return table.error();
  const auto zone = migration::SourceZone::load("UTC");
  if (!zone) return zone.error();
  auto rows = migration::classify_rows(*dataset, *table, migration::suggest_mapping(*dataset, table->headers), *zone);
  std::vector<nlohmann::json> data;
  data.reserve(rows.size());
  for (const auto& r : rows) {
    if (r.status != "valid")
      return make_error("internal", "demo " + std::string(dataset_id) + " row " + std::to_string(r.row_number) + " is " + r.status +
                                        (r.errors.empty() ? std::string() : ": " + r.errors.front()));
    data.push_back(r.data);
  }
  const migration::Scope scope{orgs.demo_org_id, orgs.demo_admin_id, std::string(dataset_id), "amazon", account};
  auto inserted = store->insert(sql, scope, data, now_ms);
  if (!inserted) return inserted.error();
  return {};
}

}  // namespace

Result<void> seed_demo_settlements(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms) {
  std::string products = "源记录 ID,SKU,品名,分类,品牌,单位成本,币种\n";
  for (std::size_t i = 0; i < std::size(kProducts); ++i) {
    const auto& p = kProducts[i];
    products += "P" + std::to_string(i + 1) + "," + p.sku + "," + p.name + "," + p.category + "," + p.brand + "," +
                Money{p.cost_cents}.to_string() + ",CNY\n";
  }
  if (auto ok = import_text(sql, orgs, "products", "demo-erp", products, now_ms); !ok) return ok;

  std::string listings = "源记录 ID,店铺,站点,平台 SKU,本地 SKU,ASIN,父 ASIN,分类,品牌,负责人\n";
  int n = 0;
  for (const auto& m : kMarkets)
    for (const auto& p : kProducts) {
      if (!std::string_view(p.sku).starts_with(m.sku_prefix)) continue;
      ++n;
      char asin[16];
      std::snprintf(asin, sizeof asin, "B0%08d", 40'000 + n);
      listings += "L" + std::to_string(n) + "," + m.store + "," + m.country + "," + p.sku + "-" + m.country + "," + p.sku + "," + asin +
                  ",B0PARENT" + std::string(m.sku_prefix) + "," + p.category + "," + p.brand + "," + m.owner + "\n";
    }
  if (auto ok = import_text(sql, orgs, "listings", "demo-erp", listings, now_ms); !ok) return ok;

  // The last fortnight ends four days before today, so every deposit has happened; sales start on
  // the first of a month, so no month of the boards holds only its last days (and a year-on-year
  // figure against it is no false leap).
  const Date grid_start = add_days(utc_date_of(now_ms), -4 - 14 * kMostFortnights);
  const Date first_day =
      grid_start.day == 1 ? grid_start : add_days(last_day_of_month(grid_start.year, grid_start.month), 1);
  Random rnd{20'261'213};
  int market_no = 0;
  for (const auto& m : kMarkets) {
    const std::string report = settlement_report(m, grid_start, first_day, rnd, ++market_no);
    if (auto ok = import_text(sql, orgs, "amazon_settlement", m.store, report, now_ms); !ok) return ok;
  }
  return {};
}

}  // namespace tovrel::settlement
