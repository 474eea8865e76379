/*
 * Reads testing-aid flags from the process's own arguments, but only when the environment value is
 * exactly "1"; otherwise all aids stay empty.
 */
#include "host/testing_aids.h"

#include <string_view>

namespace tovrel::host {
namespace {

// Must stay in the same order as the TestingAids fields, because read_testing_aids picks flags by
// index.
constexpr std::string_view kFlags[] = {"--smoke-probe=", "--link-probe=", "--print-to-pdf=", "--test-script=", "--test-report="};

// Skips the program path at index 0. The first match wins, and a flag with an empty value, such as
// "--link-probe=", counts as absent.
std::optional<std::string> value_of(const std::vector<std::string>& args, std::string_view flag) {
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i].rfind(flag, 0) == 0 && args[i].size() > flag.size()) return args[i].substr(flag.size());
  return std::nullopt;
}

}  // namespace

TestingAids read_testing_aids(const std::vector<std::string>& args, const char* env_value) {
  if (!env_value || std::string_view(env_value) != "1") return {};
  return {value_of(args, kFlags[0]), value_of(args, kFlags[1]), value_of(args, kFlags[2]), value_of(args, kFlags[3]),
          value_of(args, kFlags[4])};
}

// Checks only the prefix and ignores the environment, so even an empty or unused flag is reported.
bool is_testing_aid_argument(const std::string& arg) {
  for (auto flag : kFlags)
    if (arg.rfind(flag, 0) == 0) return true;
  return false;
}

}  // namespace tovrel::host
