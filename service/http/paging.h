#pragma once
// Paging arrives under different names per call (page/limit, pageNum/pageSize,
// currentpage/pagesize), in the query or in a JSON body; this reads any of them into one shape.
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "db/list_query.h"
#include "http/request.h"

namespace tovrel::http {

using Paging = db::Paging;

struct PagingRule {
  std::string_view page_key = "page";
  std::string_view size_key = "limit";
  std::int64_t default_size = 20;
  std::int64_t max_size = 500;
};

// Missing values take the defaults; a page below 1, a size outside 1..max_size, a page whose first
// row lies beyond a billion rows, or a value that is not a whole number is refused with code
// "invalid", so offset() never overflows.
Result<Paging> read_paging(const Request& req, const PagingRule& rule = {});
Result<Paging> read_paging(const nlohmann::json& body, const PagingRule& rule = {});

}  // namespace tovrel::http
