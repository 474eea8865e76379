/*
 * Supports the session tests. RuntimeDirTest gives each test a unique temporary root and points
 * kRuntimeDirEnv at an uncreated "runtime" folder inside it, then removes the root on teardown.
 * ToolProcess spawns the TOVREL_SESSION_TOOL binary with its three standard streams piped, reads
 * lines with deadlines, and records the exit status. run_tool drives one full run: it sends stdin,
 * drains stdout and then stderr until EOF, and waits for the exit.
 */
#include "session/tests/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Passed to posix_spawn so the child inherits the runtime-folder variable set in SetUp.
extern char** environ;

namespace tovrel::session::testing {
namespace fs = std::filesystem;

void RuntimeDirTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "tovrel-session-test.XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so pattern then holds the created path.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  dir_ = root_ / "runtime";
  ::setenv(kRuntimeDirEnv, dir_.c_str(), 1);
}

void RuntimeDirTest::TearDown() {
  ::unsetenv(kRuntimeDirEnv);
  std::error_code ec;
  // The error_code overload keeps teardown from throwing.
  fs::remove_all(root_, ec);
}

std::string RuntimeDirTest::slurp(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void RuntimeDirTest::put(const std::string& name, const std::string& text) const {
  // The fixture does not create the folder, so this does.
  fs::create_directories(dir_);
  std::ofstream(file(name), std::ios::binary | std::ios::trunc) << text;
}

Session make_session(std::optional<std::string> user_key, std::string access, std::string refresh,
                     std::int64_t expires_at, std::int64_t updated_at) {
  Session s;
  s.access_token = std::move(access);
  s.refresh_token = std::move(refresh);
  s.expires_at = expires_at;
  s.user_key = std::move(user_key);
  s.org_id = "org9";
  s.scopes = {"finance"};
  s.updated_at = updated_at;
  s.updated_by = "test";
  return s;
}

ToolProcess::ToolProcess(const std::vector<std::string>& args) {
  int in[2], out[2], err[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child. The dup2 actions below give the child
  // its own copies as descriptors 0, 1 and 2.
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);

  std::vector<std::string> full{TOVREL_SESSION_TOOL};
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : full) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // argv[0] is used as a path, since posix_spawn does not search PATH.
  const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The child-side ends were closed above, so reads see EOF once the child and its descendants
  // close theirs.
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  if (rc != 0) throw std::runtime_error("posix_spawn failed");
}

ToolProcess::~ToolProcess() {
  // Only a child not yet reaped is killed, so a finished one is never signalled.
  if (!status_) {
    ::kill(pid_, SIGKILL);
    wait();
  }
  for (int fd : {in_, out_, err_})
    if (fd >= 0) ::close(fd);
}

// Loops over partial writes and stops on error. Closing stdin afterwards gives the child EOF.
void ToolProcess::send(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(in_, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(in_);
  in_ = -1;
}

// A buffered complete line is returned first. Otherwise the method polls for the time left until
// the deadline, and a timeout or interruption loops back to recheck it. At EOF it closes fd and
// returns any partial line once, without a newline, then nullopt.
std::optional<std::string> ToolProcess::line_from(int& fd, std::string& buffer, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto newline = buffer.find('\n'); newline != std::string::npos) {
      std::string line = buffer.substr(0, newline);
      buffer.erase(0, newline + 1);
      return line;
    }
    if (fd < 0) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) {
      ::close(fd);
      fd = -1;
      if (!buffer.empty()) return std::exchange(buffer, std::string());
      return std::nullopt;
    }
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

std::optional<std::string> ToolProcess::stdout_line(std::chrono::milliseconds timeout) {
  return line_from(out_, out_buffer_, timeout);
}

std::optional<std::string> ToolProcess::stderr_line(std::chrono::milliseconds timeout) {
  return line_from(err_, err_buffer_, timeout);
}

// Each line gets its own 30-second wait, and reading stops at EOF or a timeout.
std::string ToolProcess::rest_of_stderr() {
  std::string text;
  while (auto line = stderr_line(std::chrono::seconds(30))) text += *line + "\n";
  return text;
}

void ToolProcess::signal(int sig) { ::kill(pid_, sig); }

int ToolProcess::wait() {
  if (status_) return *status_;
  int raw = 0;
  // waitpid is retried if a signal interrupts it.
  while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
  }
  // For example, a child killed by SIGKILL (9) yields 137.
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return *status_;
}

ToolRun run_tool(const std::vector<std::string>& args, const std::string& input) {
  ToolProcess tool(args);
  tool.send(input);
  ToolRun run{};
  while (auto line = tool.stdout_line(std::chrono::seconds(30))) run.out += *line + "\n";
  run.err = tool.rest_of_stderr();
  run.status = tool.wait();
  return run;
}

}  // namespace tovrel::session::testing
