#pragma once
#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "http/request.h"

namespace tovrel::http {

// The status that fits an Error code: invalid 400, unauthorized 401, forbidden 403,
// not_found 404, conflict 409, too_large 413, unsupported 415, too_many 429, unavailable 503,
// anything else 500.
int status_for(const Error& error);

void reply_json(Response& res, int status, const nlohmann::json& body);
// A page of a list as the pages read it: {"<rows_key>": [...], "total": n}; a call may add fields.
// Lists the interface reads whole (periods, the chart) answer a bare array instead.
nlohmann::json page_json(nlohmann::json rows, std::int64_t total, std::string_view rows_key = "rows");
void reply_no_content(Response& res);
// Failures are {"message": ...}, the shape the interface shows to the user.
void reply_error(Response& res, int status, std::string_view message);
// Faults of the service itself (status 500) are logged and answered with a fixed text, so that
// database or file details never reach a caller.
void reply_error(Response& res, const Error& error);

// Streams a finished file as a download and removes it once sent (or the caller went away): an
// export is never read into memory whole. download_name is plain ASCII the service made.
void reply_file(Response& res, const std::filesystem::path& file, std::string_view content_type,
                std::string_view download_name);

// Shorthand for the usual ending of a handler.
template <class T>
void reply_result(Response& res, const Result<T>& result, int status = 200) {
  if (result) reply_json(res, status, nlohmann::json(*result));
  else reply_error(res, result.error());
}

}  // namespace tovrel::http
