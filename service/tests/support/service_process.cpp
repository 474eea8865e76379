#include "tests/support/service_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tovrel::testing {

std::unique_ptr<ServiceProcess> ServiceProcess::start(const ServiceOptions& options, std::string& why) {
  std::unique_ptr<ServiceProcess> p(new ServiceProcess());
  if (options.data_dir.empty()) {
    char pattern[] = "/tmp/tovrel-service-test-XXXXXX";
    if (!mkdtemp(pattern)) {
      why = "mkdtemp failed";
      return nullptr;
    }
    p->data_dir_ = pattern;
  } else {
    p->data_dir_ = options.data_dir;
    p->owns_data_dir_ = false;
  }

  std::vector<std::string> args = {TOVREL_SERVICE_BINARY, "--listen", "127.0.0.1:0", "--data-dir",
                                   p->data_dir_.string()};
  if (options.quiet) args.emplace_back("--quiet");
  args.insert(args.end(), options.extra_args.begin(), options.extra_args.end());

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    why = "pipe failed";
    return nullptr;
  }
  // The log lives outside the data folder, so the service finds that folder as the test left it.
  char log_pattern[] = "/tmp/tovrel-service-log-XXXXXX";
  const int log_fd = mkstemp(log_pattern);
  if (log_fd < 0) {
    why = "mkstemp failed";
    return nullptr;
  }
  close(log_fd);
  p->log_path_ = log_pattern;
  const std::string log_path = p->log_path_.string();
  p->pid_ = fork();
  if (p->pid_ == 0) {
    // From the environment, as a user should pass it: a flag would show in process lists.
    if (options.demo_password) setenv("TOVREL_DEMO_PASSWORD", options.demo_password->c_str(), 1);
    else unsetenv("TOVREL_DEMO_PASSWORD");
    dup2(out[1], STDOUT_FILENO);
    int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log >= 0) dup2(log, STDERR_FILENO);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string text;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd fd{out[0], POLLIN, 0};
    if (poll(&fd, 1, 200) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, n);
    const auto at = text.find("listening on ");
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      const auto end = text.find('\n', at);
      p->base_url_ = text.substr(at + 13, end - at - 13);
      p->stdout_text_ = text;
      close(out[0]);
      return p;
    }
  }
  close(out[0]);
  why = "service did not start; stdout: " + text + "; log: " + p->log_text();
  return nullptr;
}

std::string ServiceProcess::log_text() const {
  std::ifstream in(log_path_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

ServiceProcess::~ServiceProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      usleep(50'000);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  std::error_code ec;
  if (!log_path_.empty()) std::filesystem::remove(log_path_, ec);
  if (owns_data_dir_ && !data_dir_.empty() && std::getenv("TOVREL_KEEP_TEST_DATA") == nullptr)
    std::filesystem::remove_all(data_dir_, ec);
}

}  // namespace tovrel::testing
