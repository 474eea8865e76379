#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <httplib.h>

namespace tovrel::http {

using Response = httplib::Response;

// The parts of an HTTP request a handler reads, with path parameters by name.
class Request {
 public:
  Request(const httplib::Request& raw, const std::vector<std::string>& param_names)
      : raw_(raw), param_names_(param_names) {}

  // The value of a "{name}" segment of the route, as sent (already URL-decoded by the server).
  std::string param(std::string_view name) const {
    for (std::size_t i = 0; i < param_names_.size(); ++i)
      if (param_names_[i] == name && i + 1 < raw_.matches.size()) return raw_.matches[i + 1].str();
    return {};
  }
  // A query parameter; nullopt when absent (present but empty gives "").
  std::optional<std::string> query(std::string_view name) const {
    const std::string key(name);
    if (!raw_.has_param(key.c_str())) return std::nullopt;
    return raw_.get_param_value(key.c_str());
  }
  std::string header(std::string_view name) const { return raw_.get_header_value(std::string(name).c_str()); }
  const std::string& body() const { return raw_.body; }
  const std::string& remote_addr() const { return raw_.remote_addr; }
  const httplib::Request& raw() const { return raw_; }

 private:
  const httplib::Request& raw_;
  const std::vector<std::string>& param_names_;
};

}  // namespace tovrel::http
