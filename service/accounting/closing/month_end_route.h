/*
 * Registers one month-end generator as a POST route. The handler, wrapped by with_books, reads the
 * JSON body and requires a non-empty periodId. It then calls the generator with the caller, the
 * actor taken from the request and the period id, and answers 200 with the generator's JSON or
 * replies with its error.
 */
#pragma once
// The call of one month-end generator: POST with {"periodId": …}; the generator answers its own
// fields and the voucher fields (put_month_end_voucher) are its to add.
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "accounting/handler_support.h"
#include "code/code_engine.h"
#include "i18n.h"

namespace tovrel::accounting {

using MonthEndCall = std::function<Result<nlohmann::json>(db::Db& db, const http::Caller& caller, const code::Actor& actor,
                                                          std::int64_t period_id)>;

inline void register_month_end_route(http::Router& router, db::Db& db, std::string_view path, MonthEndCall generate) {
  // generate is moved into the handler, so each registered route owns its own generator.
  router.post(path, with_books(db, [generate = std::move(generate)](const http::Request& req, http::Response& res,
                                                                     const http::Caller& caller, db::Db& d) {
    auto body = http::json_body(req);
    if (!body) return http::reply_error(res, body.error());
    // Two failures are kept apart: a malformed field is an error from optional_id, while an absent
    // one is an empty optional that gets its own 400 below.
    auto period_id = http::optional_id(*body, "periodId");
    if (!period_id) return http::reply_error(res, period_id.error());
    if (!*period_id) return http::reply_error(res, 400, tr("请选择会计期间", "Choose an accounting period"));
    // The double dereference unwraps the Result and then the optional, both checked above.
    auto answer = generate(d, caller, code::actor_of(req, caller), **period_id);
    if (!answer) return http::reply_error(res, answer.error());
    http::reply_json(res, 200, *answer);
  }));
}

}  // namespace tovrel::accounting
