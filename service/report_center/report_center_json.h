#pragma once
// What the two registers' calls share at the JSON edge: a list's search and page, and its answer.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "db/list_query.h"

namespace tovrel::report_center {

struct ListRequest {
  std::optional<std::string> search;  // trimmed; nullopt when blank
  db::Paging paging;
};

// `search`, `page` and `limit` (20 when absent) of a list call.
Result<ListRequest> read_list_request(const nlohmann::json& body);

// The answer of a list call: `records` and `total`.
nlohmann::json list_answer(nlohmann::json records, std::int64_t total);

}  // namespace tovrel::report_center
