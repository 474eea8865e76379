#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session/store.h"

namespace tovrel::session::testing {

// Every test gets its own runtime folder through TOVREL_SESSION_RUNTIME_DIR, not yet created, so
// tests never see each other's files and never touch the real ~/.tovrel.
class RuntimeDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path file(const std::string& name) const { return dir_ / name; }
  std::string slurp(const std::string& name) const;  // "" when missing
  void put(const std::string& name, const std::string& text) const;

  std::filesystem::path root_;
  std::filesystem::path dir_;
};

Session make_session(std::optional<std::string> user_key, std::string access, std::string refresh,
                     std::int64_t expires_at, std::int64_t updated_at = 1);

// A child process running the real tovrel-session tool with piped standard streams.
class ToolProcess {
 public:
  explicit ToolProcess(const std::vector<std::string>& args);
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;
  ~ToolProcess();  // kills and reaps a child still running

  void send(const std::string& text);  // to stdin, then closes it
  std::optional<std::string> stdout_line(std::chrono::milliseconds timeout);
  std::optional<std::string> stderr_line(std::chrono::milliseconds timeout);
  std::string rest_of_stderr();  // until EOF
  void signal(int sig);
  int wait();  // exit status, or 128 + signal

  pid_t pid() const { return pid_; }

 private:
  std::optional<std::string> line_from(int& fd, std::string& buffer, std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string out_buffer_, err_buffer_;
  std::optional<int> status_;
};

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};
ToolRun run_tool(const std::vector<std::string>& args, const std::string& input = "");

inline std::chrono::microseconds steady_now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace tovrel::session::testing
