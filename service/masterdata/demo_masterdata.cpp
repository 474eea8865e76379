/*
 * Inserts fixed demo master data for two organisations: stores with their marketplaces and listing
 * owners, fund accounts, warehouses, and auxiliary types with their items. Each organisation's
 * data is a plain OrgData value built by a function. seed_org writes that value row by row through
 * the given Sql and stamps every row with the org id and, where the table has one, the creation
 * time. Inserts that later rows depend on use RETURNING id, so child rows can reference the new
 * parent. The first failing statement ends seeding and its error is passed up to the caller.
 */
#include "masterdata/demo_masterdata.h"

#include <string>
#include <vector>

namespace tovrel::masterdata {

namespace {

// One marketplace a store sells on: the code stored as marketplace_code, a display name, a country
// code and the currency of its sales.
struct Market {
  const char *code, *name, *country, *currency;
};

// Amazon's own marketplace ids, so that imported settlement files can be matched to them.
const Market kUS{"ATVPDKIKX0DER", "美国站", "US", "USD"};
const Market kCA{"A2EUQ1WTGCTBG2", "加拿大站", "CA", "CAD"};
const Market kMX{"A1AM78C64UM0Y8", "墨西哥站", "MX", "MXN"};
const Market kUK{"A1F83G8C2ARO7P", "英国站", "UK", "GBP"};
const Market kDE{"A1PA6795UKMFR9", "德国站", "DE", "EUR"};
const Market kFR{"A13V1IB3VIYZZH", "法国站", "FR", "EUR"};
const Market kIT{"APJ6JRA9NG5V4", "意大利站", "IT", "EUR"};
const Market kES{"A1RKKUPIHCS9HS", "西班牙站", "ES", "EUR"};
const Market kNL{"A1805IZSGTT6HS", "荷兰站", "NL", "EUR"};
const Market kSE{"A2NODRKZP88ZB9", "瑞典站", "SE", "SEK"};
const Market kPL{"A1C3SOZRARQ6R3", "波兰站", "PL", "PLN"};
const Market kWalmartUS{"WALMART-US", "Walmart 美国站", "US", "USD"};

// A store with the marketplaces it sells on and the names of its listing owners; a name listed
// under several shops still becomes a single listing_owners row for the organisation, through the
// cache in seed_org.
struct Shop {
  const char *platform, *label, *name;
  std::vector<Market> markets;
  std::vector<const char*> owners;
};

struct Account {
  const char *name, *number, *bank, *currency;
  // Minor units, with the digit separators set off before the last two digits: 286'452'37 is
  // 28,645,237 cents, that is 286,452.37 in the account's currency.
  std::int64_t balance_cents;
};

struct Warehouse {
  const char *code, *name, *type;
};

struct AuxiliaryType {
  const char *code, *name;
  std::vector<std::pair<const char*, const char*>> items;  // code, name
};

struct OrgData {
  std::vector<Shop> shops;
  std::vector<Account> accounts;
  std::vector<Warehouse> warehouses;
  std::vector<AuxiliaryType> auxiliary;
};

// The main demo organisation: five stores on two platforms, several owners shared between stores,
// accounts in four currencies including one with empty number and bank, and five warehouses of
// three types.
OrgData demo_seller() {
  return {
      .shops = {{"amazon", "Amazon", "Tovrel Home 北美店", {kUS, kCA, kMX}, {"张伟", "李娜"}},
                {"amazon", "Amazon", "Tovrel Outdoor 北美店", {kUS, kCA}, {"王磊"}},
                {"amazon", "Amazon", "Tovrel Home 欧洲店", {kUK, kDE, kFR, kIT, kES}, {"李娜", "陈静"}},
                {"amazon", "Amazon", "Tovrel Kitchen 欧洲店", {kDE, kFR, kNL, kSE, kPL}, {"陈静"}},
                {"walmart", "Walmart", "Tovrel Walmart 店", {kWalmartUS}, {"王磊"}}},
      .accounts = {{"招商银行基本户", "7559 0123 4567 001", "招商银行深圳分行", "CNY", 286'452'37},
                   {"工商银行一般户", "4000 0213 0920 1188", "中国工商银行", "CNY", 26'108'90},
                   {"PingPong 美元账户", "PP-US-20931", "PingPong", "USD", 84'215'62},
                   {"PingPong 欧元账户", "PP-EU-20931", "PingPong", "EUR", 41'870'15},
                   {"Payoneer 英镑账户", "PAY-GB-77120", "Payoneer", "GBP", 12'604'08},
                   {"备用金", "", "", "CNY", 20'000'00}},
      .warehouses = {{"SZ-01", "深圳龙华自营仓", "self"},
                     {"YW-01", "义乌自营仓", "self"},
                     {"FBA-US", "亚马逊 FBA 美国仓", "fba"},
                     {"FBA-EU", "亚马逊 FBA 欧洲仓", "fba"},
                     {"LA-01", "洛杉矶海外仓", "overseas"}},
      .auxiliary = {{"customer", "客户", {{"C001", "Amazon 美国"}, {"C002", "Amazon 欧洲"}, {"C003", "Walmart"}}},
                    {"supplier", "供应商", {{"S001", "深圳市优品家居有限公司"}, {"S002", "义乌市森达日用品厂"}, {"S003", "顺丰国际物流"}}},
                    {"department", "部门", {{"D01", "运营部"}, {"D02", "财务部"}, {"D03", "采购部"}}},
                    {"project", "项目", {{"P01", "2026 春季新品"}, {"P02", "欧洲站拓展"}}}},
  };
}

// A one-store second organisation; the tests read its lists to show that one organisation's rows
// never appear in the other's replies, even where item codes coincide.
OrgData second_seller() {
  return {
      .shops = {{"amazon", "Amazon", "云帆美国店", {kUS}, {"周敏"}}},
      .accounts = {{"云帆农行基本户", "6228 4800 1122 9900", "中国农业银行", "CNY", 58'300'00}},
      .warehouses = {{"HZ-01", "杭州自营仓", "self"}},
      .auxiliary = {{"customer", "客户", {{"C001", "Amazon 美国"}}}},
  };
}

// Reads the id that a RETURNING id insert gave back from the first column of the first row, or
// passes the query's error on.
Result<std::int64_t> inserted_id(Result<db::Rows> rows) {
  if (!rows) return rows.error();
  return rows->front().integer(0);
}

Result<void> seed_org(db::Sql& sql, std::int64_t org_id, const OrgData& data, std::int64_t now) {
  // Owner names already inserted for this organisation with their ids; each seed_org call starts
  // empty, so the two organisations never share owner rows.
  std::vector<std::pair<std::string, std::int64_t>> owner_ids;
  auto owner_id = [&](const std::string& name) -> Result<std::int64_t> {
    for (const auto& [known, id] : owner_ids)
      if (known == name) return id;
    auto id = inserted_id(sql.query("INSERT INTO listing_owners (org_id, owner_name) VALUES (?, ?) RETURNING id", org_id, name));
    // Only successful inserts are cached; a failed id is returned and the caller stops seeding on
    // it.
    if (id) owner_ids.emplace_back(name, *id);
    return id;
  };

  for (const auto& shop : data.shops) {
    // The shop goes in first because its marketplaces and owner links need its new id.
    auto shop_id = inserted_id(sql.query(
        "INSERT INTO shops (org_id, platform_type, platform_label, shop_name, created_at) VALUES (?, ?, ?, ?, ?) RETURNING id",
        org_id, shop.platform, shop.label, shop.name, now));
    if (!shop_id) return shop_id.error();
    for (const auto& m : shop.markets) {
      auto added = sql.execute(
          "INSERT INTO shop_marketplaces (org_id, shop_id, marketplace_code, marketplace_name, country_code, currency_code)"
          " VALUES (?, ?, ?, ?, ?, ?)",
          org_id, *shop_id, m.code, m.name, m.country, m.currency);
      if (!added) return added.error();
    }
    // An owner shared by two stores is inserted on the first store and found in the cache on the
    // second, so the second store only adds a shop_owners link.
    for (const char* name : shop.owners) {
      auto owner = owner_id(name);
      if (!owner) return owner.error();
      auto linked = sql.execute("INSERT INTO shop_owners (org_id, shop_id, owner_id) VALUES (?, ?, ?)", org_id, *shop_id, *owner);
      if (!linked) return linked.error();
    }
  }
  for (const auto& a : data.accounts) {
    auto added = sql.execute(
        "INSERT INTO fund_accounts (org_id, account_name, account_no, bank_name, currency_code, balance_cents, created_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)",
        org_id, a.name, a.number, a.bank, a.currency, a.balance_cents, now);
    if (!added) return added.error();
  }
  for (const auto& w : data.warehouses) {
    auto added = sql.execute(
        "INSERT INTO warehouses (org_id, warehouse_code, warehouse_name, warehouse_type, created_at) VALUES (?, ?, ?, ?, ?)", org_id,
        w.code, w.name, w.type, now);
    if (!added) return added.error();
  }
  // Each type is inserted first for its id, then its items reference it through type_id.
  for (const auto& type : data.auxiliary) {
    auto type_id = inserted_id(sql.query(
        "INSERT INTO auxiliary_types (org_id, type_code, type_name, created_at) VALUES (?, ?, ?, ?) RETURNING id", org_id, type.code,
        type.name, now));
    if (!type_id) return type_id.error();
    for (const auto& [code, name] : type.items) {
      auto added = sql.execute(
          "INSERT INTO auxiliary_items (org_id, type_id, item_code, item_name, created_at) VALUES (?, ?, ?, ?, ?)", org_id, *type_id,
          code, name, now);
      if (!added) return added.error();
    }
  }
  return {};
}

}  // namespace

// The demo organisation is seeded first and, if that fails, the second is not attempted; both use
// the same timestamp.
Result<void> seed_demo_masterdata(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms) {
  if (auto seeded = seed_org(sql, orgs.demo_org_id, demo_seller(), now_ms); !seeded) return seeded.error();
  return seed_org(sql, orgs.second_org_id, second_seller(), now_ms);
}

}  // namespace tovrel::masterdata
