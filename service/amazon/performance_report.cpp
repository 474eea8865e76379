#include "amazon/performance_report.h"

#include <optional>
#include <span>

#include <nlohmann/json.hpp>

#include "common/text.h"
#include "i18n.h"
#include "migration/datasets/datasets.h"
#include "migration/source_time.h"
#include "money.h"

namespace tovrel::amazon {

namespace {

using nlohmann::json;

enum class Kind { text, money, count, day };

// A column of the tab-separated report and the key of the activity's JSON object that fills it.
struct Column {
  const char* name;
  const char* key;
  Kind kind;
};

// Amazon's share of the budget used is left out: it is budgetSpent / budget, which the data set
// works out exactly, while Amazon's own number may carry more decimals than a share keeps.
constexpr Column kCouponColumns[] = {
    {"Coupon ID", "couponId", Kind::text},          {"Coupon Name", "name", Kind::text},
    {"Marketplace", "marketplaceId", Kind::text},   {"Discount Type", "discountType", Kind::text},
    {"Discount Amount", "discountAmount", Kind::money}, {"Currency", "currencyCode", Kind::text},
    {"Start Date", "startDateTime", Kind::day},     {"End Date", "endDateTime", Kind::day},
    {"Budget", "budget", Kind::money},              {"Budget Spent", "budgetSpent", Kind::money},
    {"Budget Remaining", "budgetRemaining", Kind::money}, {"Total Discount", "totalDiscount", Kind::money},
    {"Clips", "clips", Kind::count},                {"Redemptions", "redemptions", Kind::count},
    {"Sales", "sales", Kind::money},
};

// A seller's promotion states its revenue in revenueCurrencyCode; amountSpent is a vendor's figure.
constexpr Column kPromotionColumns[] = {
    {"Promotion ID", "promotionId", Kind::text},    {"Promotion Name", "promotionName", Kind::text},
    {"Marketplace", "marketplaceId", Kind::text},   {"Type", "type", Kind::text},
    {"Status", "status", Kind::text},               {"Currency", "revenueCurrencyCode", Kind::text},
    {"Start Date", "startDateTime", Kind::day},     {"End Date", "endDateTime", Kind::day},
    {"Glance Views", "glanceViews", Kind::count},   {"Units Sold", "unitsSold", Kind::count},
    {"Revenue", "revenue", Kind::money},
};

struct Layout {
  std::string_view dataset;
  const char* list;      // the document's list of activities
  const char* products;  // each activity's list of products, each naming its "asin"
  const char* zh;        // what one activity is called in a message
  const char* en;
  std::span<const Column> columns;
};

const Layout kLayouts[] = {
    {migration::kCouponDataset, "coupons", "asins", "优惠券", "coupon", kCouponColumns},
    {migration::kPromotionDataset, "promotions", "includedProducts", "促销", "promotion", kPromotionColumns},
};

constexpr const char* kAsinColumn = "ASIN";

// Whole characters only: a cut inside one would leave the stored message unreadable as text.
std::string shown(const json& value) { return excerpt(value.dump(), 40); }

// One activity's values as the report's cells. The first value that cannot be read is kept and
// named, with the activity, so the seller can find it in Amazon's report; the rest read as blank.
struct ActivityReader {
  const Layout& layout;
  const json& object;
  const migration::SourceZone& utc;
  const MarketplaceDay& day_of;
  std::string id;
  std::optional<Error> error;

  void refuse(const char* key, const json& value, const char* zh_what, const char* en_what) {
    if (error) return;
    const std::string who_zh = std::string(layout.zh) + " " + (id.empty() ? "?" : id);
    const std::string who_en = std::string(layout.en) + " " + (id.empty() ? "?" : id);
    error = make_error("invalid", tr(who_zh + " 的 " + key + " " + zh_what + "：" + shown(value),
                                     who_en + ": " + key + " " + en_what + ": " + shown(value)));
  }

  std::string cell(const Column& c, const std::string& marketplace) {
    if (!object.contains(c.key) || object[c.key].is_null()) return "";
    const json& v = object[c.key];
    switch (c.kind) {
      case Kind::text:
        if (v.is_string()) return v.get<std::string>();
        if (v.is_number_integer()) return v.dump();  // an id sent as a number
        refuse(c.key, v, "不是文本", "is not text");
        return "";
      case Kind::money:
        if (auto money = Money::from_json(v)) return money->to_string();
        refuse(c.key, v, "不是金额", "is not an amount");
        return "";
      case Kind::count:
        if (v.is_number_unsigned()) return v.dump();
        refuse(c.key, v, "不是非负整数", "is not a whole number of 0 or more");
        return "";
      case Kind::day:
        if (v.is_string())
          if (auto at = migration::parse_source_time(v.get<std::string>(), utc)) return day_of(marketplace, *at).to_string();
        refuse(c.key, v, "不是时间", "is not a time");
        return "";
    }
    return "";
  }
};

}  // namespace

bool is_json_document(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const auto first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && (text[first] == '{' || text[first] == '[');
}

Result<migration::Table> performance_report_table(std::string_view dataset, const std::string& text, const MarketplaceDay& day_of,
                                                  std::size_t max_rows) {
  const Layout* layout = nullptr;
  for (const auto& l : kLayouts)
    if (l.dataset == dataset) layout = &l;
  if (!layout) return make_error("invalid", tr("此类报告不能从 JSON 读取", "This kind of report is not read from JSON"));
  auto utc = migration::SourceZone::load("UTC");
  if (!utc) return utc.error();

  json document;
  try {
    document = json::parse(text);
  } catch (const json::parse_error& e) {
    return make_error("invalid", tr("JSON 文档在第 " + std::to_string(e.byte) + " 字节处无法解析",
                                    "the JSON document cannot be parsed at byte " + std::to_string(e.byte)));
  }
  if (!document.is_object() || !document.contains(layout->list) || !document[layout->list].is_array())
    return make_error("invalid", tr(std::string("JSON 报告缺少 ") + layout->list + " 列表",
                                    std::string("the JSON report has no ") + layout->list + " list"));

  migration::Table table;
  for (const auto& c : layout->columns) table.headers.emplace_back(c.name);
  table.headers.emplace_back(kAsinColumn);
  for (const auto& activity : document[layout->list]) {
    if (!activity.is_object())
      return make_error("invalid", tr(std::string(layout->list) + " 列表中有一项不是对象", std::string("an item of ") + layout->list + " is not an object"));
    ActivityReader reader{*layout, activity, *utc, day_of, "", std::nullopt};
    reader.id = reader.cell(layout->columns.front(), "");
    const std::string marketplace = activity.value("marketplaceId", json()).is_string() ? activity["marketplaceId"].get<std::string>() : "";
    std::vector<std::string> cells;
    for (const auto& c : layout->columns) cells.push_back(reader.cell(c, marketplace));
    // An activity without products is still one row, as the report would print it.
    std::vector<std::string> asins;
    if (activity.contains(layout->products) && !activity[layout->products].is_null()) {
      const json& products = activity[layout->products];
      if (!products.is_array()) reader.refuse(layout->products, products, "不是列表", "is not a list");
      else
        for (const auto& p : products) {
          if (!p.is_object() || !p.contains("asin") || !p["asin"].is_string()) reader.refuse(layout->products, p, "中有一项没有 asin", "has an item without an asin");
          else asins.push_back(p["asin"].get<std::string>());
        }
    }
    if (reader.error) return *reader.error;
    if (asins.empty()) asins.emplace_back();
    for (const auto& asin : asins) {
      if (table.rows.size() >= max_rows)
        return make_error("invalid", tr("报告超过 " + std::to_string(max_rows) + " 行", "the report has more than " + std::to_string(max_rows) + " rows"));
      table.rows.push_back(cells);
      table.rows.back().push_back(asin);
      // Numbered as the same row of the tab-separated report would be, under its header line.
      table.row_numbers.push_back(table.rows.size() + 1);
    }
  }
  return table;
}

}  // namespace tovrel::amazon
