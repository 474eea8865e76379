#pragma once
// The JSON shapes of the accounting calls. Identifiers go out as text (a JavaScript number cannot
// hold every 64-bit id); http/body.h reads them back from text or number.
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "accounting/setup/period_rules.h"
#include "accounting/vouchers/voucher_repository.h"
#include "common/result.h"

namespace tovrel::accounting {

nlohmann::json to_json(const Period& period);
nlohmann::json to_json(const Subject& subject);
nlohmann::json to_json(const StoredEntry& entry);
nlohmann::json to_json(const Voucher& voucher);  // header fields and entries

// Amounts go out as JSON numbers in currency units (12.3), the shape the pages send, and also as
// integer cents (…Cents) for callers that keep amounts exact.
nlohmann::json amount_json(Money m);



}  // namespace tovrel::accounting
