#include "migration/dataset_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <unordered_map>

#include "auth/crypto.h"
#include "i18n.h"
#include "money.h"

namespace tovrel::migration {

using nlohmann::json;

namespace {

FieldDef field(std::string key, std::string zh, std::string en, bool required, FieldKind kind = FieldKind::text,
               std::vector<std::string> aliases = {}) {
  return FieldDef{std::move(key), std::move(zh), std::move(en), required, required, kind, std::move(aliases)};
}

// The settlement report's own column names are the field keys, so its file maps itself.
FieldDef report(std::string key, std::string zh, std::string en, bool mapped, FieldKind kind = FieldKind::text) {
  return FieldDef{std::move(key), std::move(zh), std::move(en), mapped, false, kind, {}};
}

std::vector<DatasetDef> build_defs() {
  std::vector<DatasetDef> defs;
  defs.push_back({"products", "商品", "Products", "本地 SKU、品名、分类、品牌与单位成本",
                  "Local SKUs with name, category, brand and unit cost",
                  {field("sourceId", "源记录 ID", "Source record ID", true, FieldKind::text, {"id", "记录ID", "商品ID", "product id"}),
                   field("sku", "SKU", "SKU", true, FieldKind::text, {"本地SKU", "local sku", "msku"}),
                   field("productName", "品名", "Product name", true, FieldKind::text, {"名称", "商品名称", "name", "title", "product name"}),
                   field("category", "分类", "Category", false, FieldKind::text, {"类目", "商品分类"}),
                   field("brand", "品牌", "Brand", false),
                   field("unitCost", "单位成本", "Unit cost", false, FieldKind::money, {"成本", "采购成本", "cost", "unit cost"}),
                   field("currency", "币种", "Currency", false, FieldKind::currency, {"成本币种", "currency code"})}});
  defs.push_back({"listings", "Listing", "Listings", "平台 SKU ↔ 本地 SKU、ASIN、父 ASIN、店铺、站点、分类、品牌、负责人",
                  "Platform SKU ↔ local SKU, ASIN, parent ASIN, store, marketplace, category, brand, owner",
                  {field("sourceId", "源记录 ID", "Source record ID", true, FieldKind::text, {"id", "记录ID", "listing id"}),
                   field("store", "店铺", "Store", true, FieldKind::text, {"店铺名称", "shop", "store name", "seller"}),
                   field("marketplace", "站点", "Marketplace", true, FieldKind::text, {"国家", "marketplace id", "country", "site"}),
                   field("platformSku", "平台 SKU", "Platform SKU", true, FieldKind::text, {"msku", "seller sku", "seller-sku"}),
                   field("localSku", "本地 SKU", "Local SKU", true, FieldKind::text, {"sku", "本地sku"}),
                   field("asin", "ASIN", "ASIN", false),
                   field("parentAsin", "父 ASIN", "Parent ASIN", false, FieldKind::text, {"父asin", "parent asin", "parent-asin"}),
                   field("category", "分类", "Category", false, FieldKind::text, {"类目"}),
                   field("brand", "品牌", "Brand", false),
                   field("owner", "负责人", "Owner", false, FieldKind::text, {"listing负责人", "运营"})}});
  defs.push_back({"warehouses", "仓库", "Warehouses", "仓库编码、名称与类型（自营 / FBA / 海外仓）",
                  "Warehouse code, name and type (own, FBA, overseas)",
                  {field("sourceId", "源记录 ID", "Source record ID", true, FieldKind::text, {"id", "仓库ID"}),
                   field("warehouseCode", "仓库编码", "Warehouse code", true, FieldKind::text, {"编码", "code"}),
                   field("warehouseName", "仓库名称", "Warehouse name", true, FieldKind::text, {"名称", "name"}),
                   field("warehouseType", "仓库类型", "Warehouse type", true, FieldKind::warehouse_type, {"类型", "type"})}});
  defs.push_back({std::string(kSettlementDataset), "Amazon 结算明细", "Amazon settlement lines",
                  "Amazon 结算报告（V2 平面文件，制表符分隔）按原列名直接读取；明细合计须等于结算总额",
                  "Amazon settlement report (V2 flat file, tab-separated) read by its own column names; the lines must "
                  "add up to the settlement total",
                  {report("settlement-id", "结算编号", "Settlement ID", true),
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
                   report("promotion-id", "促销编号", "Promotion ID", false)}});
  return defs;
}

std::string fold(std::string_view text) {
  std::string out;
  for (unsigned char c : text)
    if (c != ' ' && c != '-' && c != '_' && c != '\t') out += static_cast<char>(std::tolower(c));
  return out;
}

std::string trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

std::string field_label(const FieldDef& f) { return tr(f.zh, f.en); }

// The field's value in normal form, or the reason it cannot be read.
Result<std::string> normalise(const FieldDef& f, const std::string& text, const SourceZone& zone) {
  switch (f.kind) {
    case FieldKind::text:
      if (text.size() > 500) return make_error("invalid", tr(field_label(f) + "超过 500 字节", field_label(f) + " is longer than 500 bytes"));
      return text;
    case FieldKind::money:
      if (auto amount = normalise_amount(text)) return *amount;
      return make_error("invalid", tr(field_label(f) + "不是有效金额：" + text.substr(0, 40),
                                      field_label(f) + " is not a valid amount: " + text.substr(0, 40)));
    case FieldKind::integer: {
      const bool ok = !text.empty() && text.size() <= 12 &&
                      std::all_of(text.begin() + (text[0] == '-' ? 1 : 0), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                      text != "-";
      if (ok) return text;
      return make_error("invalid", tr(field_label(f) + "须是整数：" + text.substr(0, 40), field_label(f) + " must be a whole number: " + text.substr(0, 40)));
    }
    case FieldKind::time: {
      auto ms = parse_source_time(text, zone);
      if (!ms) return make_error("invalid", field_label(f) + ": " + ms.error().message);
      return format_utc_iso(*ms);
    }
    case FieldKind::currency: {
      std::string upper;
      for (unsigned char c : text) upper += static_cast<char>(std::toupper(c));
      if (upper.size() == 3 && std::all_of(upper.begin(), upper.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return upper;
      return make_error("invalid", tr(field_label(f) + "须是三位币种代码（如 USD）：" + text.substr(0, 20),
                                      field_label(f) + " must be a three-letter currency code (USD): " + text.substr(0, 20)));
    }
    case FieldKind::warehouse_type: {
      const std::string folded = fold(text);
      if (folded == "self" || text == "自营" || text == "自营仓") return std::string("self");
      if (folded == "fba" || text == "FBA仓") return std::string("fba");
      if (folded == "overseas" || text == "海外仓" || text == "第三方海外仓") return std::string("overseas");
      return make_error("invalid", tr("仓库类型须是 自营 / FBA / 海外仓：" + text.substr(0, 20),
                                      "Warehouse type must be self, fba or overseas: " + text.substr(0, 20)));
    }
  }
  return text;
}

std::string text_of(const json& data, const char* key) {
  auto it = data.find(key);
  return it == data.end() ? std::string() : it->get<std::string>();
}

// A settlement as its report states it: the first row names the settlement (period, deposit,
// total, currency) and carries no amount; every later row carries one amount. The rows are keyed
// by settlement and position, so the same report imported again is recognised row by row.
void check_settlements(std::vector<PreviewRow>& rows) {
  struct Group {
    std::optional<std::size_t> summary;
    std::vector<std::size_t> lines;
    bool readable = true;
  };
  std::map<std::string, Group> groups;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto& row = rows[i];
    const std::string id = text_of(row.data, "settlement-id");
    if (id.empty()) {
      if (row.errors.empty()) row.errors.push_back(tr("缺少结算编号", "Settlement ID is missing"));
      continue;
    }
    auto& g = groups[id];
    const bool is_summary = !row.data.contains("amount") && !row.data.contains("amount-type") && row.data.contains("total-amount");
    if (is_summary) {
      if (g.summary) {
        row.errors.push_back(tr("结算 " + id + " 的汇总行重复", "Settlement " + id + " has a second summary row"));
        row.source_key = id + "/summary-" + std::to_string(row.row_number);
      } else {
        g.summary = i;
        row.source_key = id + "/summary";
        if (!row.data.contains("currency")) row.errors.push_back(tr("汇总行缺少币种", "The summary row has no currency"));
      }
    } else {
      g.lines.push_back(i);
      row.source_key = id + "/" + std::to_string(g.lines.size());
      row.data["lineNo"] = std::to_string(g.lines.size());
      if (!row.data.contains("amount")) row.errors.push_back(tr("明细行缺少金额", "The line has no amount"));
    }
    if (!row.errors.empty()) g.readable = false;
  }
  for (auto& [id, g] : groups) {
    if (!g.summary) {
      for (auto i : g.lines)
        rows[i].errors.push_back(tr("结算 " + id + " 缺少汇总行（含结算总额的首行）",
                                    "Settlement " + id + " has no summary row (the first row, with the total)"));
      continue;
    }
    if (!g.readable) {
      for (auto i : g.lines)
        if (rows[i].errors.empty())
          rows[i].errors.push_back(tr("同一结算中有行无法读取", "Another row of this settlement cannot be read"));
      if (rows[*g.summary].errors.empty())
        rows[*g.summary].errors.push_back(tr("同一结算中有行无法读取", "Another row of this settlement cannot be read"));
      continue;
    }
    Money total = Money::parse(text_of(rows[*g.summary].data, "total-amount")).value();
    std::vector<Money> amounts;
    for (auto i : g.lines) amounts.push_back(Money::parse(text_of(rows[i].data, "amount")).value());
    auto sum = checked_sum(amounts);
    if (!sum) {
      rows[*g.summary].errors.push_back(tr("结算 " + id + " 明细合计超出金额范围", "Settlement " + id + "'s lines add up beyond the amount limit"));
    } else if (sum->cents != total.cents) {
      const std::string message = tr("结算 " + id + " 明细合计 " + sum->to_string() + " 与结算总额 " + total.to_string() +
                                         " 不符，相差 " + (total - *sum).to_string(),
                                     "Settlement " + id + "'s lines add up to " + sum->to_string() + ", not its total " +
                                         total.to_string() + "; difference " + (total - *sum).to_string());
      rows[*g.summary].errors.push_back(message);
      for (auto i : g.lines) rows[i].errors.push_back(message);
    }
    // Lines carry the settlement's currency, so each row reads on its own.
    for (auto i : g.lines)
      if (rows[*g.summary].data.contains("currency")) rows[i].data["currency"] = rows[*g.summary].data["currency"];
  }
}

std::string natural_key_of(std::string_view dataset, const json& data) {
  if (dataset == "products") return text_of(data, "sku");
  if (dataset == "warehouses") return text_of(data, "warehouseCode");
  if (dataset == "listings")
    return text_of(data, "store") + "\x1f" + text_of(data, "marketplace") + "\x1f" + text_of(data, "platformSku");
  return {};
}

}  // namespace

const std::vector<DatasetDef>& dataset_defs() {
  static const std::vector<DatasetDef> defs = build_defs();
  return defs;
}

const DatasetDef* find_dataset(std::string_view id) {
  for (const auto& d : dataset_defs())
    if (d.id == id) return &d;
  return nullptr;
}

const std::vector<SourceDef>& source_defs() {
  static const std::vector<SourceDef> sources = {
      {"lingxing", "领星 ERP", "Lingxing ERP"},
      {"saihu", "赛狐 ERP", "Saihu ERP"},
      {"amazon", "Amazon 卖家后台报告", "Amazon Seller Central report"},
      {"spreadsheet", "手工表格", "Hand-kept spreadsheet"},
      {"other", "其他系统", "Another system"},
  };
  return sources;
}

bool is_source(std::string_view id) {
  return std::any_of(source_defs().begin(), source_defs().end(), [&](const SourceDef& s) { return s.id == id; });
}

std::optional<std::string> normalise_amount(std::string_view text) {
  std::string s(text);
  if (s.find('.') == std::string::npos) {
    const auto comma = s.find(',');
    if (comma != std::string::npos) {
      if (s.find(',', comma + 1) != std::string::npos || s.size() - comma - 1 > 2 || s.size() - comma - 1 == 0) return std::nullopt;
      s[comma] = '.';
    }
  }
  auto money = Money::parse(s);
  if (!money) return std::nullopt;
  return money->to_string();
}

Mapping suggest_mapping(const DatasetDef& dataset, const std::vector<std::string>& headers) {
  Mapping mapping;
  for (const auto& f : dataset.fields) {
    std::vector<std::string> names{fold(f.key), fold(f.zh), fold(f.en)};
    for (const auto& a : f.aliases) names.push_back(fold(a));
    for (const auto& name : names) {
      auto it = std::find_if(headers.begin(), headers.end(), [&](const std::string& h) { return !h.empty() && fold(h) == name; });
      if (it != headers.end()) {
        mapping[f.key] = *it;
        break;
      }
    }
  }
  return mapping;
}

Result<Mapping> read_mapping(const DatasetDef& dataset, const json& sent, const std::vector<std::string>& headers) {
  if (!sent.is_object()) return make_error("invalid", tr("字段映射须是对象", "The mapping must be an object"));
  Mapping mapping;
  for (const auto& [key, column] : sent.items()) {
    auto f = std::find_if(dataset.fields.begin(), dataset.fields.end(), [&](const FieldDef& d) { return d.key == key; });
    if (f == dataset.fields.end())
      return make_error("invalid", tr("未知的字段：" + key.substr(0, 60), "Unknown field: " + key.substr(0, 60)));
    if (column.is_null() || (column.is_string() && column.get<std::string>().empty())) continue;
    if (!column.is_string()) return make_error("invalid", tr("字段映射的列名须是文本", "Mapped column names must be text"));
    const auto name = column.get<std::string>();
    if (std::find(headers.begin(), headers.end(), name) == headers.end())
      return make_error("invalid", tr("文件中没有列：" + name.substr(0, 60), "The file has no column " + name.substr(0, 60)));
    mapping[key] = name;
  }
  for (const auto& f : dataset.fields)
    if (f.required && !mapping.contains(f.key))
      return make_error("invalid", tr("必填字段未映射：" + f.zh, "A required field is not mapped: " + f.en));
  return mapping;
}

std::vector<PreviewRow> classify_rows(const DatasetDef& dataset, const Table& table, const Mapping& mapping,
                                      const SourceZone& zone) {
  std::vector<std::pair<const FieldDef*, std::size_t>> columns;
  for (const auto& f : dataset.fields) {
    auto m = mapping.find(f.key);
    if (m == mapping.end()) continue;
    auto it = std::find(table.headers.begin(), table.headers.end(), m->second);
    if (it != table.headers.end()) columns.emplace_back(&f, static_cast<std::size_t>(it - table.headers.begin()));
  }

  std::vector<PreviewRow> rows(table.rows.size());
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    auto& row = rows[r];
    row.row_number = table.row_numbers[r];
    for (const auto& [f, col] : columns) {
      const std::string text = trimmed(table.rows[r][col]);
      if (text.empty()) {
        if (f->row_required) row.errors.push_back(tr(f->zh + "不能为空", f->en + " is blank"));
        continue;  // a blank amount stays blank: never 0
      }
      auto value = normalise(*f, text, zone);
      if (value) row.data[f->key] = *value;
      else row.errors.push_back(value.error().message);
    }
    if (dataset.id == "products" && row.data.contains("unitCost") && !row.data.contains("currency"))
      row.errors.push_back(tr("填写单位成本时须填写币种", "A unit cost needs its currency"));
    row.source_key = text_of(row.data, "sourceId");
  }
  if (dataset.id == kSettlementDataset) check_settlements(rows);

  std::unordered_map<std::string, std::size_t> by_key, by_natural;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto& row = rows[i];
    row.natural_key = natural_key_of(dataset.id, row.data);
    row.content_hash = auth::sha256_hex(row.data.dump());
    if (!row.errors.empty()) {
      row.status = "invalid";
      continue;
    }
    row.status = "valid";
    auto [seen, fresh] = by_key.emplace(row.source_key, i);
    if (!fresh) {
      auto& first = rows[seen->second];
      const std::string n = std::to_string(first.row_number);
      if (first.content_hash == row.content_hash) {
        row.status = "duplicate";
        row.errors.push_back(tr("与第 " + n + " 行是同一记录，跳过", "Same record as row " + n + "; skipped"));
      } else {
        row.status = "conflict";
        row.errors.push_back(tr("与第 " + n + " 行的源记录 ID 相同但内容不同", "Same source record ID as row " + n + " with other content"));
        if (first.status == "valid") {
          first.status = "conflict";
          first.errors.push_back(tr("源记录 ID 在文件中出现多次且内容不同", "The source record ID appears again with other content"));
        }
      }
      continue;
    }
    if (row.natural_key.empty()) continue;
    auto [other, unique] = by_natural.emplace(row.natural_key, i);
    if (!unique) {
      const std::string n = std::to_string(rows[other->second].row_number);
      row.status = "conflict";
      row.errors.push_back(tr("与第 " + n + " 行指向同一目标记录，但源记录 ID 不同",
                              "Targets the same record as row " + n + " under another source record ID"));
    }
  }
  return rows;
}

}  // namespace tovrel::migration
