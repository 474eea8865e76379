/*
 * Reads the search text and paging of a list call, and wraps a page of records together with their
 * total.
 */
#include "report_center/report_center_json.h"

#include "http/body.h"
#include "http/paging.h"
#include "http/reply.h"

namespace tovrel::report_center {

Result<ListRequest> read_list_request(const nlohmann::json& body) {
  auto search = http::optional_text(body, "search", 200);
  if (!search) return search.error();
  // Reads 'page' and 'limit'; limit defaults to 20 and is capped at 100.
  auto paging = http::read_paging(body, {.page_key = "page", .size_key = "limit", .default_size = 20, .max_size = 100});
  if (!paging) return paging.error();
  ListRequest out{.search = std::nullopt, .paging = *paging};
  // A search of only blanks stays nullopt, which means no filter.
  if (*search)
    if (auto trimmed = http::trim(**search); !trimmed.empty()) out.search = std::move(trimmed);
  return out;
}

nlohmann::json list_answer(nlohmann::json records, std::int64_t total) { return http::page_json(std::move(records), total, "records"); }

}  // namespace tovrel::report_center
