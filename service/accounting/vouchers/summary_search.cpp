#include "accounting/vouchers/summary_search.h"

#include "db/sql_text.h"

namespace tovrel::accounting {

std::size_t utf8_length(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

namespace {

// The index holds each voucher's summaries joined by line breaks, so a needle holding one could
// match across two entries; such a needle, and one too short for a trigram, is scanned for.
bool index_serves(db::Dialect dialect, std::string_view part, SummarySearch search) {
  return search == SummarySearch::indexed && dialect == db::Dialect::sqlite && utf8_length(part) >= 3 &&
         part.find('\n') == std::string_view::npos;
}

// An FTS5 string: the needle, ASCII lowered as the index is, as one phrase with its quotes doubled,
// so no character of it is read as query syntax (AND, NEAR, *, column filters).
std::string fts_phrase(std::string_view part) {
  std::string out = "\"";
  for (char c : part) {
    if (c == '"') out += '"';
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out + "\"";
}

constexpr std::string_view kIndexed = " IN (SELECT rowid FROM voucher_summary_search WHERE voucher_summary_search MATCH ?)";

SqlCondition like(db::Dialect dialect, std::string_view entries, std::string_view part) {
  const char* word = dialect == db::Dialect::postgres ? " ILIKE " : " LIKE ";
  return {std::string(entries) + ".summary" + word + "? ESCAPE '\\'", {db::like_contains(part)}};
}

}  // namespace

SqlCondition voucher_summary_contains(db::Dialect dialect, std::string_view vouchers, std::int64_t org_id,
                                      std::string_view part, SummarySearch search) {
  if (index_serves(dialect, part, search)) return {std::string(vouchers) + ".id" + std::string(kIndexed), {fts_phrase(part)}};
  auto scan = like(dialect, "e", part);
  std::vector<db::Value> params{org_id};
  for (auto& p : scan.params) params.push_back(std::move(p));
  return {std::string(vouchers) + ".id IN (SELECT e.voucher_id FROM voucher_entries e WHERE e.org_id = ? AND " + scan.sql + ")",
          std::move(params)};
}

SqlCondition entry_summary_contains(db::Dialect dialect, std::string_view entries, std::string_view part,
                                    SummarySearch search) {
  auto scan = like(dialect, entries, part);
  if (!index_serves(dialect, part, search)) return scan;
  // The index names the vouchers; the LIKE picks their entries.
  std::vector<db::Value> params{fts_phrase(part)};
  for (auto& p : scan.params) params.push_back(std::move(p));
  return {std::string(entries) + ".voucher_id" + std::string(kIndexed) + " AND " + scan.sql, std::move(params)};
}

}  // namespace tovrel::accounting
