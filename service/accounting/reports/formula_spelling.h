#pragma once
// What formulas typed by users share before they reach the report-template engine: operators and
// brackets as a Chinese keyboard types them, and the part of an engine message a user can act on.
#include <cstddef>
#include <string>
#include <string_view>

namespace tovrel::accounting {

struct WideOperator {
  std::size_t length = 0;   // bytes of the wide spelling at the position; 0 when there is none
  std::string_view ascii;   // the spelling the engine reads
};

// The full-width operator or bracket starting at `at` ("（", "＋", "÷", …), if any.
WideOperator wide_operator_at(std::string_view text, std::size_t at);

// The engine's messages name the report item and a position in the text it was given, which for a
// rewritten user formula is not the user's text; only the reason after the last colon means
// something to the user.
std::string formula_error_reason(const std::string& message);

}  // namespace tovrel::accounting
