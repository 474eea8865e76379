#pragma once
// Currency codes accepted from outside (requests, imported files): the one list and the one check
// every area uses, so "QQQ" is refused where it is typed instead of failing a later conversion
// for the whole company.
#include <string>
#include <string_view>

#include "common/result.h"

namespace tovrel {

// Whether code, in upper case, names a currency of ISO 4217 (the current list, without XTS and
// XXX, which name no money).
bool is_iso_currency(std::string_view code) noexcept;

// The code as the service keeps it: upper case ("usd" → "USD"), surrounding spaces dropped, and
// an ISO 4217 currency; anything else is refused quoting what was sent.
Result<std::string> currency_code(std::string_view text);

}  // namespace tovrel
