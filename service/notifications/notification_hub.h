#pragma once
// Live delivery of notification events to open event streams, per user. Events are already
// serialised JSON texts. The hub lives in this process; with several instances over one
// PostgreSQL a relay carries each event through the database to every instance's hub.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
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
  // Through the relay when one is set and takes the event, else straight to this hub's streams.
  void publish(std::int64_t org_id, std::int64_t user_id, const std::string& event);
  // To this hub's streams only: what a relay hands back.
  void deliver(std::int64_t org_id, std::int64_t user_id, const std::string& event);
  void shutdown();

  // Returns true when it took the event and will hand it to deliver() of every instance, this one
  // included; false leaves the event to this instance alone. Set before the service answers calls.
  using Relay = std::function<bool(std::int64_t org_id, std::int64_t user_id, const std::string& event)>;
  void set_relay(Relay relay) { relay_ = std::move(relay); }

 private:
  std::shared_ptr<Stream::Shared> shared_;
  Relay relay_;
};

}  // namespace tovrel::notifications
