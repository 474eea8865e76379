#pragma once
// The standard chart of accounts a new organisation's books open with: the common subjects of the
// Chinese enterprise accounting standards, with the sub-accounts a cross-border seller uses most.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrel::accounting {

enum class SubjectType : int { asset = 1, liability = 2, equity = 3, cost = 4, profit_and_loss = 5 };
enum class Direction : int { debit = 1, credit = 2 };

struct Subject {
  std::int64_t id = 0;
  std::string code, name;
  int level = 1;
  std::string parent_code = "0";
  int type = 1;
  int direction = 1;
  bool is_leaf = true;
  bool enabled = true;
  // The auxiliary type every line booked on the subject names an item of (2202 by supplier).
  std::optional<std::int64_t> auxiliary_type;
};

// Parents before children; levels, parent codes and leaf flags filled in.
const std::vector<Subject>& standard_chart();

}  // namespace tovrel::accounting
