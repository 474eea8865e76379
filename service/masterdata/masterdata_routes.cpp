#include "masterdata/masterdata_routes.h"

#include <charconv>

#include "http/reply.h"
#include "i18n.h"
#include "masterdata/masterdata_repository.h"

namespace tovrel::masterdata {

namespace {

using http::Caller;
using http::Request;
using http::Response;

std::optional<std::int64_t> parse_id(const std::string& text) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

}  // namespace

void register_masterdata_routes(http::Router& router, db::Db& db) {
  router.get("marketplaces/tree", [&db](const Request&, Response& res, const Caller& caller) {
    http::reply_result(res, MasterdataRepository(db).scope_tree(caller.org_id));
  });

  // The fund account list ("finance/erp/account/getAccountAll") lives with the fund journal (funds/).

  router.get("supply/warehouse/getlist", [&db](const Request& req, Response& res, const Caller& caller) {
    http::reply_result(res, MasterdataRepository(db).warehouses(caller.org_id, req.query("warehouseType").value_or("")));
  });

  router.get("finance/accounting/auxiliary-types/list", [&db](const Request&, Response& res, const Caller& caller) {
    http::reply_result(res, MasterdataRepository(db).auxiliary_types(caller.org_id));
  });

  router.get("finance/accounting/auxiliary-items/list", [&db](const Request& req, Response& res, const Caller& caller) {
    std::optional<std::int64_t> type_id;
    if (auto text = req.query("typeId"); text && !text->empty()) {
      type_id = parse_id(*text);
      if (!type_id) return http::reply_error(res, 400, tr("typeId 必须是正整数", "typeId must be a positive whole number"));
    }
    http::reply_result(res, MasterdataRepository(db).auxiliary_items(caller.org_id, type_id));
  });
}

}  // namespace tovrel::masterdata
