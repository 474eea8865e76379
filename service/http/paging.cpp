/*
 * Turns paging values into a checked Paging. Both read_paging overloads pass the raw page and size
 * text through whole_number, then build applies the defaults and limits. text_of gives JSON bodies
 * the same text form as query values, so both paths follow one set of rules.
 */
#include "http/paging.h"
#include "i18n.h"

#include <charconv>
#include <optional>
#include <string>

namespace tovrel::http {

namespace {

// Far beyond any list (a billion rows), far inside 64 bits.
constexpr std::int64_t kMaxOffset = 1'000'000'000;

Result<std::optional<std::int64_t>> whole_number(const std::optional<std::string>& text, std::string_view key) {
  // An absent or empty value gives nullopt, and build then substitutes the default.
  if (!text || text->empty()) return std::optional<std::int64_t>{};
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole text must be digits with an optional '-'. "2x", " 2" and values beyond 64 bits are
  // refused.
  if (ec != std::errc() || end != text->data() + text->size())
    return make_error("invalid", tr("分页参数 ", "Paging value ") + std::string(key) + tr(" 必须是整数", " must be a whole number"));
  return std::optional<std::int64_t>{value};
}

Result<Paging> build(std::optional<std::int64_t> page, std::optional<std::int64_t> size, const PagingRule& rule) {
  // Page defaults to 1 and size to the rule's default_size.
  Paging p{page.value_or(1), size.value_or(rule.default_size)};
  if (p.page < 1) return make_error("invalid", tr("页码必须从 1 开始", "Pages start at 1"));
  if (p.size < 1 || p.size > rule.max_size)
    return make_error("invalid", tr("每页条数必须在 1 到 ", "Rows per page must be from 1 to ") + std::to_string(rule.max_size) + tr(" 之间", ""));
  // Checked before anyone multiplies: a wrapped offset turns a far page into the first one.
  if (p.page - 1 > kMaxOffset / p.size) return make_error("invalid", tr("页码过大", "The page number is too large"));
  return p;
}

std::optional<std::string> text_of(const nlohmann::json& body, std::string_view key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  // A JSON integer becomes digit text and is parsed again by whole_number.
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  return std::string("?");  // refused by whole_number
}

}  // namespace

// The page is read before the size, so when both are bad the page's error is the one returned.
Result<Paging> read_paging(const Request& req, const PagingRule& rule) {
  auto page = whole_number(req.query(rule.page_key), rule.page_key);
  if (!page) return page.error();
  auto size = whole_number(req.query(rule.size_key), rule.size_key);
  if (!size) return size.error();
  return build(*page, *size, rule);
}

Result<Paging> read_paging(const nlohmann::json& body, const PagingRule& rule) {
  auto page = whole_number(text_of(body, rule.page_key), rule.page_key);
  if (!page) return page.error();
  auto size = whole_number(text_of(body, rule.size_key), rule.size_key);
  if (!size) return size.error();
  return build(*page, *size, rule);
}

}  // namespace tovrel::http
