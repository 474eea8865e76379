/*
 * Stress-tests the session store across processes. Four forked writers spend three seconds
 * randomly writing one of two users and signing out, then all renew one user 150 times each.
 * Meanwhile the parent reads the file without the lock. Counters, a shared expiry source and the
 * highest confirmed expiry live in an anonymous shared mapping. Afterwards the test checks for no
 * corrupt or stale reads, no failed commands, the highest expiry in the final file, no temp files
 * left over, and one well-formed audit line per sign-out.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "session/ipc.h"
#include "session/tests/test_support.h"

namespace tovrel::session::testing {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kProcesses = 4;
constexpr auto kRandomPhase = 3s;
constexpr int kFinalWrites = 150;
const std::vector<std::string> kUsers{"u1:org9", "u2:org9"};
const std::vector<std::string> kTokens{"acc-a", "acc-b", "acc-c"};

// Lives in memory shared by the test and its forked writers.
struct Shared {
  // fetch_add hands each write a unique, increasing expiry across all processes, starting from
  // 1,000,000.
  std::atomic<std::int64_t> next_expiry{1'000'000};
  // Counts the writers that have reached the final phase, and serves as a barrier.
  std::atomic<int> arrived{0};
  // Highest expiry whose write has returned, during the final renewals. A read that starts after
  // that must never see less: a smaller value means a stale writer overwrote a newer one.
  std::atomic<std::int64_t> confirmed{0};
  std::atomic<long> stale_reads{0};
  // Each writer increments only its own slot, indexed by fork order.
  struct Counts {
    std::atomic<long> writes{0}, clears{0}, failures{0};
  } counts[kProcesses];
};
// Lock-free atomics keep their state in the shared memory itself, so they work across forked
// processes.
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

// Judged against `confirmed` as it was before the read began.
void check_not_stale(Shared& shared, const std::optional<Session>& seen, std::int64_t confirmed_before) {
  // While confirmed_before is 0, the random phase is not judged. After that, a missing file,
  // another user or a lower expiry counts as stale. For example, confirmed_before 1,000,500 and a
  // seen expiry of 1,000,499 is stale.
  if (confirmed_before > 0 && (!seen || seen->user_key != "final:org9" || seen->expires_at < confirmed_before))
    shared.stale_reads++;
}

// The refresh token is derived from the access token, so the two change together. On failure it
// returns 0, which can never raise confirmed.
std::int64_t write_as(const std::string& user, std::mt19937& rng, Shared& shared, Shared::Counts& counts) {
  WriteSessionArgs args;
  args.access_token = kTokens[rng() % kTokens.size()];
  args.refresh_token = "ref-" + args.access_token;
  args.user_key = user;
  args.expires_at = shared.next_expiry.fetch_add(1);
  args.scopes = {"finance"};
  args.updated_by = "stress";
  const bool ok = write_session_credential(args).ok();
  (ok ? counts.writes : counts.failures)++;
  return ok ? args.expires_at : 0;
}

// The writer ends in _exit, so the forked child never returns into the test framework.
[[noreturn]] void writer(int index, Shared& shared, Clock::time_point random_until) {
  // Seeding with the pid makes each forked writer follow a different sequence.
  std::mt19937 rng(static_cast<unsigned>(::getpid()));
  auto& counts = shared.counts[index];
  while (Clock::now() < random_until) {
    // About one iteration in four signs out instead of writing.
    if (rng() % 4 == 0)
      (clear_session_credential() ? counts.clears : counts.failures)++;
    else
      write_as(kUsers[rng() % kUsers.size()], rng, shared, counts);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
  }
  // Then everyone renews one user at once, with no sign-out in between: whatever the interleaving,
  // the highest expiry handed out must be the one left in the file.
  shared.arrived++;
  while (shared.arrived.load() < kProcesses) std::this_thread::sleep_for(1ms);
  for (int i = 0; i < kFinalWrites; ++i) {
    const std::int64_t written = write_as("final:org9", rng, shared, counts);
    // This loop raises confirmed to written only if written is larger. On a failed exchange,
    // compare_exchange_weak reloads seen, and the loop stops once seen is at least written.
    for (auto seen = shared.confirmed.load(); seen < written && !shared.confirmed.compare_exchange_weak(seen, written);) {
    }
    // Loaded after this writer's own update, so the read below must show at least its own expiry.
    const auto confirmed_before = shared.confirmed.load();
    check_not_stale(shared, read(), confirmed_before);
  }
  ::_exit(0);
}

using SessionStress = RuntimeDirTest;

TEST_F(SessionStress, ConcurrentWritersAndSignOutsLoseAndCorruptNothing) {
  // MAP_SHARED with MAP_ANONYMOUS keeps this memory shared with children after fork. The placement
  // new constructs the atomics in it.
  void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* shared = new (memory) Shared;

  const auto random_until = Clock::now() + kRandomPhase;
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) writer(i, *shared, random_until);
    children.push_back(pid);
  }

  // Meanwhile read the file the way any program does, without the lock.
  long reads = 0, absent = 0, corrupt = 0;
  std::string corrupt_example;
  // Reaped children are negated so they are not waited on again. The loop ends when no positive
  // pid remains.
  for (std::size_t running = children.size(); running > 0;) {
    const auto confirmed_before = shared->confirmed.load();
    // The reader uses raw open and read to see whatever bytes are on disk at that moment.
    const int fd = ::open(file("tovrel-session.json").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      ++absent;
      check_not_stale(*shared, std::nullopt, confirmed_before);
    } else {
      std::string text;
      char buffer[4096];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
      ::close(fd);
      ++reads;
      auto parsed = parse(text);
      if (!parsed) ++corrupt, corrupt_example = text;
      check_not_stale(*shared, parsed ? std::optional<Session>{*parsed} : std::nullopt, confirmed_before);
    }
    std::this_thread::sleep_for(200us);
    running = 0;
    for (pid_t& pid : children) {
      int status = 0;
      if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid = -pid;
      }
      running += pid > 0;
    }
  }

  long writes = 0, clears = 0, failures = 0;
  for (const auto& c : shared->counts) writes += c.writes, clears += c.clears, failures += c.failures;
  // fetch_add returns the old value, so the last expiry handed out is one below the counter.
  const std::int64_t highest = shared->next_expiry.load() - 1;

  const auto final_session = read_from(file("tovrel-session.json"));
  ASSERT_TRUE(final_session) << final_session.error().message;
  EXPECT_EQ(final_session->user_key, "final:org9");
  const long stale = shared->stale_reads.load();
  // A final expiry short of the highest counts as one loss, on top of every stale read.
  const long lost = (final_session->expires_at == highest ? 0 : 1) + stale;
  EXPECT_EQ(final_session->expires_at, highest);

  long leftovers = 0;
  for (const auto& entry : fs::directory_iterator(dir_))
    if (entry.path().filename().string().rfind("tovrel-session.tmp.", 0) == 0) ++leftovers;

  // Sign-outs from several processes append whole lines, never torn ones.
  std::istringstream audit(slurp("tovrel-session.audit.jsonl"));
  long audit_lines = 0, bad_audit_lines = 0;
  // accept() only validates, so a torn or merged line counts as bad.
  for (std::string line; std::getline(audit, line); ++audit_lines)
    if (!nlohmann::json::accept(line)) ++bad_audit_lines;

  EXPECT_EQ(stale, 0);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(corrupt, 0) << corrupt_example;
  EXPECT_EQ(leftovers, 0);
  // Each successful sign-out must append exactly one audit line.
  EXPECT_EQ(audit_lines, clears);
  EXPECT_EQ(bad_audit_lines, 0);
  EXPECT_GT(writes, 100);
  EXPECT_GT(clears, 10);
  EXPECT_GT(reads, 100);
  std::printf("[figures] stress: %d processes, %ld writes, %ld sign-outs, %ld failed commands; reader: %ld reads,"
              " %ld absent, %ld corrupt; %ld temp files left; lost %ld (stale reads %ld, final expiry %s)\n",
              kProcesses, writes, clears, failures, reads, absent, corrupt, leftovers, lost, stale,
              final_session->expires_at == highest ? "highest" : "NOT highest");
  // The destructor is called explicitly because the object was built with placement new.
  shared->~Shared();
  ::munmap(memory, sizeof(Shared));
}

}  // namespace
}  // namespace tovrel::session::testing
