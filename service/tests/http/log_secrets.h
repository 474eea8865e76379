#pragma once
// Finds secrets in what a service wrote to its log: each known secret verbatim (the demo password,
// the token secret), anything shaped like a signed token, a refresh token (64 hex characters
// standing alone) or a sign-in ticket (40), and a database URL whose password is not masked.
// Avatar ids (32 hex characters) and data folder names do not match.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tovrel::testing {

// One entry per offending log line: the kind of secret and the line's first 200 characters.
inline std::vector<std::string> secrets_in_log(const std::string& log, const std::vector<std::string>& known) {
  static const std::regex signed_token(R"(eyJ[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]{8,})");
  static const std::regex random_token(R"((^|[^0-9A-Fa-f])([0-9A-Fa-f]{40}|[0-9A-Fa-f]{64})([^0-9A-Fa-f]|$))");
  static const std::regex url_password(R"([A-Za-z][A-Za-z0-9+.-]*://[^/\s:@]*:([^@\s/]+)@)");
  std::vector<std::string> found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::string kind;
    for (const auto& secret : known)
      if (!secret.empty() && line.find(secret) != std::string::npos) kind = "a known secret";
    std::smatch m;
    if (kind.empty() && std::regex_search(line, signed_token)) kind = "a signed token";
    if (kind.empty() && std::regex_search(line, random_token)) kind = "a refresh token or ticket";
    if (kind.empty() && std::regex_search(line, m, url_password) && m[1] != "***") kind = "a database password";
    if (!kind.empty()) found.push_back(kind + ": " + line.substr(0, 200));
  }
  return found;
}

}  // namespace tovrel::testing
