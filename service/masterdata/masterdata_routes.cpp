#include "masterdata/masterdata_routes.h"

#include "http/reply.h"
#include "masterdata/masterdata_repository.h"

namespace tovrel::masterdata {

namespace {

using http::Caller;
using http::Request;
using http::Response;

}  // namespace

void register_masterdata_routes(http::Router& router, db::Db& db) {
  router.get("marketplaces/tree", [&db](const Request&, Response& res, const Caller& caller) {
    http::reply_result(res, MasterdataRepository(db).scope_tree(caller.org_id));
  });

  // The fund account list ("finance/erp/account/getAccountAll") lives with the fund journal (funds/).

  router.get("supply/warehouse/getlist", [&db](const Request& req, Response& res, const Caller& caller) {
    http::reply_result(res, MasterdataRepository(db).warehouses(caller.org_id, req.query("warehouseType").value_or("")));
  });
  // The auxiliary type and item lists live with their maintenance calls (accounting/auxiliary/).
}

}  // namespace tovrel::masterdata
