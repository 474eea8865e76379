// Official daily rates: how many yuan one unit of a currency was worth on a day. The company's
// own rate of a day, set on the rates page, stays beside an imported official one and still wins.
#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"
#include "rates/rate_repository.h"

namespace tovrel::migration {

namespace {

// Refuses CNY rows, because CNY is the book currency. Every present rate is rewritten in
// parse_rate's canonical text, so check compares it with the stored rate as a string.
void check_rows(std::vector<PreviewRow>& rows) {
  for (auto& row : rows) {
    if (text_of(row.data, "currency") == rates::kBookCurrency)
      row.errors.push_back(tr("人民币是记账本位币，无需汇率", "CNY is the book currency and has no rate"));
    // A row without a rate gets no rate error here, though it may still have the CNY error.
    if (!row.data.contains("rate")) continue;
    auto rate = rates::parse_rate(text_of(row.data, "rate"));
    if (rate) row.data["rate"] = rate->to_string();
    else row.errors.push_back(tr("汇率：", "Rate: ") + rate.error().message);
  }
}

// Accepts when the day has no official rate, including a row whose official column is NULL. An
// identical rate is reported as a duplicate and skipped; a different one is a clash.
Result<Verdict> check(db::Sql& sql, const Scope& s, const nlohmann::json& d) {
  auto found = sql.query_one("SELECT official_micros FROM exchange_rates WHERE org_id = ? AND currency_code = ? AND rate_day = ?",
                             s.org_id, text_of(d, "currency"), text_of(d, "day"));
  if (!found) return found.error();
  if (!*found || (*found)->is_null(0)) return accept();
  // The stored value is in micros. Rendering it through Rate gives the same canonical text that
  // check_rows wrote into the row.
  const rates::Rate kept{(*found)->integer(0)};
  if (kept.to_string() == text_of(d, "rate"))
    return Verdict{"duplicate", tr("该日官方汇率已存在且相同，跳过", "That day's official rate is already the same; skipped")};
  return clash(tr("该日已有不同的官方汇率 " + kept.to_string() + "（不是从此来源导入的）",
                  "That day already has another official rate, " + kept.to_string() + ", not from this source"));
}

// Parses the rate again from the normalised text and upserts the official rate of that currency
// and day, one row at a time in file order.
Result<std::vector<std::int64_t>> insert(db::Sql& sql, const Scope& s, const std::vector<nlohmann::json>& rows, std::int64_t) {
  return insert_each(rows, [&](const nlohmann::json& d) -> Result<std::int64_t> {
    auto rate = rates::parse_rate(text_of(d, "rate"));
    if (!rate) return rate.error();
    // The returned id is the row's target id for the import.
    return rates::upsert_official_rate(sql, s.org_id, text_of(d, "currency"), text_of(d, "day"), *rate);
  });
}

// Exports only rows that have an official rate, with "X" and the row id as the source id, in the
// field order sourceId, currency, day, rate.
Result<void> each_current(db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
  return sql.each_row(
      [&](const db::Row& r) {
        return visit({"X" + std::to_string(r.integer(0)), r.text(1), r.text(2), rates::Rate{r.integer(3)}.to_string()});
      },
      "SELECT id, currency_code, rate_day, official_micros FROM exchange_rates WHERE org_id = ? AND official_micros IS NOT NULL"
      " ORDER BY rate_day, currency_code",
      org_id);
}

}  // namespace

Dataset exchange_rates_dataset() {
  DatasetDef def{"exchange_rates", "汇率", "Exchange rates",
                 "每日官方汇率：1 单位外币折合人民币（如 USD 7.1），最多六位小数；企业自定义汇率仍优先",
                 "Official daily rates: yuan per unit of the currency (USD 7.1), at most six decimals; the company's own "
                 "rate of a day still wins",
                 {source_id_field(),
                  field("currency", "币种", "Currency", true, FieldKind::currency, {"币别", "currency code"}),
                  field("day", "日期", "Day", true, FieldKind::day, {"汇率日期", "date", "rate date"}),
                  field("rate", "汇率", "Rate", true, FieldKind::text, {"折人民币汇率", "rate", "中间价"})}};
  def.check_rows = check_rows;
  // Currency and day joined with a unit separator, so one file cannot hold two rates for the same
  // currency on the same day.
  def.natural_key = [](const nlohmann::json& d) { return text_of(d, "currency") + "\x1f" + text_of(d, "day"); };
  return {std::move(def), {.check = check, .insert = insert, .each_current = each_current}};
}

}  // namespace tovrel::migration
