/*
 * Checks and normalises currency codes against a fixed, sorted table of ISO 4217 codes.
 * currency_code trims spaces and tabs, upper-cases ASCII letters, then asks is_iso_currency, which
 * binary-searches the table.
 */
#include "currency.h"

#include <algorithm>
#include <array>

#include "common/text.h"
#include "errors.h"
#include "i18n.h"

namespace tovrel {

namespace {

// ISO 4217 as of 2025, in order for the binary search. Replaced codes that stores may still hold
// during a changeover (ANG beside XCG, SLL beside SLE, ZWL beside ZWG) stay in.
constexpr std::array<std::string_view, 180> kCodes = {
    "AED", "AFN", "ALL", "AMD", "ANG", "AOA", "ARS", "AUD", "AWG", "AZN", "BAM", "BBD", "BDT", "BGN", "BHD", "BIF",
    "BMD", "BND", "BOB", "BOV", "BRL", "BSD", "BTN", "BWP", "BYN", "BZD", "CAD", "CDF", "CHE", "CHF", "CHW", "CLF",
    "CLP", "CNY", "COP", "COU", "CRC", "CUC", "CUP", "CVE", "CZK", "DJF", "DKK", "DOP", "DZD", "EGP", "ERN", "ETB",
    "EUR", "FJD", "FKP", "GBP", "GEL", "GHS", "GIP", "GMD", "GNF", "GTQ", "GYD", "HKD", "HNL", "HTG", "HUF", "IDR",
    "ILS", "INR", "IQD", "IRR", "ISK", "JMD", "JOD", "JPY", "KES", "KGS", "KHR", "KMF", "KPW", "KRW", "KWD", "KYD",
    "KZT", "LAK", "LBP", "LKR", "LRD", "LSL", "LYD", "MAD", "MDL", "MGA", "MKD", "MMK", "MNT", "MOP", "MRU", "MUR",
    "MVR", "MWK", "MXN", "MXV", "MYR", "MZN", "NAD", "NGN", "NIO", "NOK", "NPR", "NZD", "OMR", "PAB", "PEN", "PGK",
    "PHP", "PKR", "PLN", "PYG", "QAR", "RON", "RSD", "RUB", "RWF", "SAR", "SBD", "SCR", "SDG", "SEK", "SGD", "SHP",
    "SLE", "SLL", "SOS", "SRD", "SSP", "STN", "SVC", "SYP", "SZL", "THB", "TJS", "TMT", "TND", "TOP", "TRY", "TTD",
    "TWD", "TZS", "UAH", "UGX", "USD", "USN", "UYI", "UYU", "UYW", "UZS", "VED", "VES", "VND", "VUV", "WST", "XAF",
    "XAG", "XAU", "XBA", "XBB", "XBC", "XBD", "XCD", "XCG", "XDR", "XOF", "XPD", "XPF", "XPT", "XSU", "XUA", "YER",
    "ZAR", "ZMW", "ZWG", "ZWL",
};

}  // namespace

bool is_iso_currency(std::string_view code) noexcept {
  // Fails the build if the table is ever out of order, because binary_search on an unsorted table
  // would miss codes without any error.
  static_assert(std::ranges::is_sorted(kCodes));
  return std::ranges::binary_search(kCodes, code);
}

Result<std::string> currency_code(std::string_view text) {
  std::string code(text);
  // Only spaces and tabs count as surrounding blanks, so an empty or all-blank text becomes empty
  // here and is refused below.
  const auto first = code.find_first_not_of(" \t");
  // The last non-blank exists whenever first does, so the length is positive: " eur " gives first
  // 1 and last 3, and substr(1, 3) is "eur".
  code = first == std::string::npos ? std::string() : code.substr(first, code.find_last_not_of(" \t") - first + 1);
  std::transform(code.begin(), code.end(), code.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  if (is_iso_currency(code)) return code;
  return invalid(tr("币种代码无效（应为 ISO 4217 币种，如 USD、CNY）：",
                    "Not a currency code (an ISO 4217 currency such as USD or CNY is expected): ") +
                 excerpt(text, 20));
}

}  // namespace tovrel
