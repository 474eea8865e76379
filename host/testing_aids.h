#pragma once
// Testing aids of the desktop tests. They inject scripts with full bridge access and write files, so
// a program started by a user never honours them: only a process whose environment carries
// TOVREL_HOST_TESTING_AIDS=1 (the desktop tests set it) reads them, and only from its own arguments
// (a second launch's arguments are links, never options).
#include <optional>
#include <string>
#include <vector>

namespace tovrel::host {

inline constexpr const char* kTestingAidsEnv = "TOVREL_HOST_TESTING_AIDS";

struct TestingAids {
  std::optional<std::string> smoke_probe_file;  // "--smoke-probe=FILE": what the start page shows
  std::optional<std::string> link_probe_file;   // "--link-probe=FILE": what the page hears about links
  std::optional<std::string> print_to_pdf;      // "--print-to-pdf=DIR": window.print() writes PDFs there
  std::optional<std::string> test_script_file;  // "--test-script=FILE": run in every page once parsed
  std::optional<std::string> test_report_file;  // "--test-report=FILE": lines the test script reports

  bool any() const { return smoke_probe_file || link_probe_file || print_to_pdf || test_script_file || test_report_file; }
};

/** The aids named in `args`, or none at all unless `env_value` (the variable's value) is "1". */
TestingAids read_testing_aids(const std::vector<std::string>& args, const char* env_value);

/** True for an argument that names an aid, so a program that ignores them can say so once. */
bool is_testing_aid_argument(const std::string& arg);

}  // namespace tovrel::host
