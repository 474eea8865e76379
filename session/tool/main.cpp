// tovrel-session: the shared session store from the command line, over the same library calls
// the desktop host answers its commands with, so scripts and other programs take part exactly as
// the host does.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "session/ipc.h"
#include "session/lock.h"
#include "session/watch.h"

namespace {

using namespace tovrel::session;

// Exit statuses as documented at the end of kUsage.
constexpr int kCommandFailed = 1;
constexpr int kUsageError = 2;

constexpr const char* kUsage = R"(usage: tovrel-session <command> [options]

The shared session store of the Tovrel desktop programs. The runtime folder is
$TOVREL_SESSION_RUNTIME_DIR if set, else ~/.tovrel/runtime. It is created 0700;
one that belongs to another user or that others may write in is refused.

commands:
  read                     print the session view as one JSON line, or null
  write                    write a session; reads the write_session_credential
                           argument object (JSON) from standard input
  clear                    explicit sign-out: remove the session, leave the logout marker
  watch [--interval-ms N]  print one JSON line {"event":..,"payload":..} per change;
                           polls every N ms (default 2000) until interrupted
  help, --help             show this text

testing aid:
  hold-lock <ms>           take the session lock (waiting up to 5 s), print "locked",
                           hold it <ms> milliseconds, release it and print
                           "released <steady clock microseconds>"

A command error is printed on standard error; the exit status is then 1 (2 for usage errors).
)";

// Prefixes the message with the program name and appends the full usage text.
int usage_error(const std::string& message) {
  std::cerr << "tovrel-session: " << message << "\n" << kUsage;
  return kUsageError;
}

// Command failures print only the library's message, without the program-name prefix.
int fail(const tovrel::Error& error) {
  std::cerr << error.message << "\n";
  return kCommandFailed;
}

// Accepts only a whole decimal string with a non-negative value: "soon" fails because end == text,
// "10x" fails at *end, and overflow sets errno. Zero passes here; watch refuses it separately
// while hold-lock accepts it.
bool parse_ms(const char* text, long long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && out >= 0;
}

int run_read() {
  // One JSON line; endl flushes, so a reader on a pipe sees it at once.
  std::cout << read_session_credential().dump() << std::endl;
  return 0;
}

int run_write() {
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  // Without exceptions a parse error yields a discarded value; empty input, for example, fails
  // here.
  const auto args = nlohmann::json::parse(input, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return fail(tovrel::make_error("invalid", "standard input is not a JSON value"));
  // Validates field types; the tests show expiresAt 1.5 refused with "expected i64".
  auto parsed = parse_write_args(args);
  if (!parsed) return fail(parsed.error());
  if (auto written = write_session_credential(*parsed); !written) return fail(written.error());
  return 0;
}

int run_clear() {
  if (auto cleared = clear_session_credential(); !cleared) return fail(cleared.error());
  return 0;
}

int run_watch(std::chrono::milliseconds interval) {
  // Block the stop signals before the watcher thread exists so that only sigwait below sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // New threads inherit this mask, so the watcher thread started by SessionWatcher's constructor
  // has these signals blocked too.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  // Serialises output from the emit callback, which runs on the watcher thread.
  std::mutex out;
  SessionWatcher watcher(interval, [&](const std::string& event, const nlohmann::json& payload) {
    // ordered_json keeps "event" before "payload", the byte order that line-based readers compare.
    nlohmann::ordered_json line;
    line["event"] = event;
    line["payload"] = payload;
    std::lock_guard guard(out);
    std::cout << line.dump() << std::endl;
  });
  // The baseline is read by now; a reader of stderr may start changing the file.
  std::cerr << "[session] watching " << session_file_path().string() << " every " << interval.count() << " ms"
            << std::endl;

  int signal = 0;
  // Blocks until SIGINT or SIGTERM; stop then joins the watcher before the status 0 return.
  sigwait(&stop_signals, &signal);
  watcher.stop();
  return 0;
}

int run_hold_lock(std::chrono::milliseconds hold) {
  // On timeout nothing is printed to stdout; the busy text goes to stderr with status 1.
  auto lock = acquire_with_timeout(kLockTimeout);
  if (!lock) return fail(tovrel::make_error("busy", kLockBusyText));
  std::cout << "locked" << std::endl;
  std::this_thread::sleep_for(hold);
  // The timestamp is taken after release, so the printed time is never earlier than the moment the
  // lock was freed.
  lock->release();
  const auto released = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  std::cout << "released " << released.count() << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Any exception, for example one raised when the watcher thread cannot start, becomes status 1
  // with the program-name prefix.
  try {
    if (argc < 2) return usage_error("missing command");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
      std::cout << kUsage;
      return 0;
    }
    // Each command needs an exact argument count; extra arguments fall through to the
    // unknown-command error.
    if (command == "read" && argc == 2) return run_read();
    if (command == "write" && argc == 2) return run_write();
    if (command == "clear" && argc == 2) return run_clear();
    if (command == "watch") {
      long long interval = kWatchInterval.count();
      if (argc == 4 && std::strcmp(argv[2], "--interval-ms") == 0) {
        // A zero that parse_ms lets through is refused here as a polling interval.
        if (!parse_ms(argv[3], interval) || interval == 0) return usage_error("--interval-ms needs a positive number");
      } else if (argc != 2) {
        return usage_error("watch takes only --interval-ms N");
      }
      return run_watch(std::chrono::milliseconds(interval));
    }
    if (command == "hold-lock" && argc == 3) {
      long long hold = 0;
      if (!parse_ms(argv[2], hold)) return usage_error("hold-lock needs a number of milliseconds");
      return run_hold_lock(std::chrono::milliseconds(hold));
    }
    // Reached by any unknown command, for example "frobnicate", with status 2.
    return usage_error("unknown command or arguments: " + command);
  } catch (const std::exception& e) {
    std::cerr << "tovrel-session: " << e.what() << "\n";
    return kCommandFailed;
  }
}
