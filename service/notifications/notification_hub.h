#pragma once
// Live delivery of notification events to open event streams, per user. Events are already
// serialised JSON texts. The hub lives in this process: with several instances over one
// PostgreSQL, a stream sees only events published by its own instance (polling still works).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tovrel::notifications {

class NotificationHub;

class Stream {
 public:
  enum class Next { event, idle, closed };
  // Waits up to wait for the next event; idle when none came, closed when the hub shut down.
  Next next(std::string& event, std::chrono::milliseconds wait);
  ~Stream();

 private:
  friend class NotificationHub;
  struct Shared;
  Stream(std::shared_ptr<Shared> hub, std::int64_t org_id, std::int64_t user_id)
      : hub_(std::move(hub)), org_id_(org_id), user_id_(user_id) {}
  void push(const std::string& event);
  void close();

  std::shared_ptr<Shared> hub_;
  std::int64_t org_id_, user_id_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> queue_;
  bool closed_ = false;
};

class NotificationHub {
 public:
  explicit NotificationHub(std::size_t max_streams = 64);
  ~NotificationHub();
  // nullptr when max_streams are open: each stream holds a request thread.
  std::shared_ptr<Stream> subscribe(std::int64_t org_id, std::int64_t user_id);
  void publish(std::int64_t org_id, std::int64_t user_id, const std::string& event);
  void shutdown();

 private:
  std::shared_ptr<Stream::Shared> shared_;
};

}  // namespace tovrel::notifications
