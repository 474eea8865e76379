/*
 * Turns handler outcomes into HTTP answers: JSON bodies, the {"message": ...} failure shape, empty
 * 204 replies and streamed file downloads. reply_error on an Error maps its code to a status
 * through status_for, and for a 500 logs the detail and answers a fixed translated text instead.
 * reply_file checks the file before setting any status, and removes it either on that failure or
 * once the library releases the content provider.
 */
#include "http/reply.h"

#include <fstream>
#include <map>
#include <memory>

#include "i18n.h"
#include "log.h"

namespace tovrel::http {

int status_for(const Error& error) {
  // "duplicate" and "busy" also give 409; any code not listed, such as "io", falls through to 500.
  static const std::map<std::string, int, std::less<>> statuses = {
      {"invalid", 400},    {"unauthorized", 401}, {"forbidden", 403}, {"not_found", 404},
      {"conflict", 409},   {"duplicate", 409},   {"busy", 409},   {"too_large", 413},    {"unsupported", 415}, {"too_many", 429},
      {"unavailable", 503},
  };
  auto it = statuses.find(error.code);
  return it == statuses.end() ? 500 : it->second;
}

void reply_json(Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  // "replace" keeps a stray invalid UTF-8 byte from a stored text from failing the whole answer.
  res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json; charset=utf-8");
}

void reply_file(Response& res, const std::filesystem::path& file, std::string_view content_type,
                std::string_view download_name) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
  // A missing or unopenable file becomes an "io" error, which status_for turns into a logged 500.
  if (ec || !*in) {
    std::filesystem::remove(file, ec);
    return reply_error(res, make_error("io", "cannot read the finished file back"));
  }
  res.status = 200;
  res.set_header("Content-Disposition", "attachment; filename=\"" + std::string(download_name) + "\"");
  res.set_content_provider(
      size, std::string(content_type),
      [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        // Each call sends at most min(length, 65536) bytes from offset; for length 100000 it sends
        // 65536 and the library asks again for the rest.
        char buffer[64 * 1024];
        in->seekg(static_cast<std::streamoff>(offset));
        const auto n = static_cast<std::size_t>(in->read(buffer, static_cast<std::streamsize>(std::min(length, sizeof buffer))).gcount());
        // Returning false when nothing was read or the sink refused the bytes ends the stream.
        return n > 0 && sink.write(buffer, n);
      },
      [file](bool) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
      });
}

nlohmann::json page_json(nlohmann::json rows, std::int64_t total, std::string_view rows_key) {
  return {{rows_key, std::move(rows)}, {"total", total}};
}

void reply_no_content(Response& res) {
  res.status = 204;
  res.body.clear();
}

void reply_error(Response& res, int status, std::string_view message) {
  reply_json(res, status, {{"message", message}});
}

void reply_error(Response& res, const Error& error) {
  const int status = status_for(error);
  // Only this branch logs, so codes with their own status never reach the log.
  if (status == 500) {
    service::log_line("internal error (" + error.code + "): " + error.message);
    reply_error(res, 500, tr("服务器内部错误，请稍后重试", "The service failed; please try again later"));
    return;
  }
  reply_error(res, status, error.message);
}

}  // namespace tovrel::http
