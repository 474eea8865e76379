/*
 * Keeps per-user queues of event texts and wakes the request threads that wait on them. The hub
 * and every stream share one Shared block through shared_ptr, so a stream can still unregister
 * itself after the hub is gone. The block's mutex guards the map from (org, user) to stream
 * pointers, the open count and the shut flag. publish tries the relay first and otherwise calls
 * deliver, which pushes into each matching stream's queue under that mutex; a reader drains its
 * queue with next. shutdown closes every registered stream and refuses new subscriptions.
 */
#include "notifications/notification_hub.h"

#include <algorithm>

namespace tovrel::notifications {

namespace {
// A stream that stops reading must not make the service hold its events without bound.
constexpr std::size_t kMaxQueued = 200;
}  // namespace

struct Stream::Shared {
  std::mutex mutex;
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<Stream*>> streams;
  std::size_t open = 0;
  std::size_t max_streams = 0;
  bool shut = false;
};

Stream::Next Stream::next(std::string& event, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  ready_.wait_for(lock, wait, [&] { return closed_ || !queue_.empty(); });
  // Queued events are handed out before closed is reported, so a stream closed by shutdown still
  // yields what it already had.
  if (!queue_.empty()) {
    event = std::move(queue_.front());
    queue_.pop_front();
    return Next::event;
  }
  return closed_ ? Next::closed : Next::idle;
}

void Stream::push(const std::string& event) {
  {
    std::lock_guard lock(mutex_);
    // When the queue is full, the oldest event is dropped: at 200 queued, the next push discards
    // the front one.
    if (queue_.size() >= kMaxQueued) queue_.pop_front();
    queue_.push_back(event);
  }
  ready_.notify_one();
}

void Stream::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

Stream::~Stream() {
  // Taking the hub mutex before erasing means deliver, which pushes under that same mutex, never
  // reaches a stream that is being destroyed.
  std::lock_guard lock(hub_->mutex);
  auto it = hub_->streams.find({org_id_, user_id_});
  if (it != hub_->streams.end()) {
    std::erase(it->second, this);
    if (it->second.empty()) hub_->streams.erase(it);
  }
  --hub_->open;
}

NotificationHub::NotificationHub(std::size_t max_streams) : shared_(std::make_shared<Stream::Shared>()) {
  shared_->max_streams = max_streams;
}

NotificationHub::~NotificationHub() { shutdown(); }

std::shared_ptr<Stream> NotificationHub::subscribe(std::int64_t org_id, std::int64_t user_id) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->shut || shared_->open >= shared_->max_streams) return nullptr;
  // Plain new is used because make_shared cannot reach the private constructor.
  std::shared_ptr<Stream> stream(new Stream(shared_, org_id, user_id));
  shared_->streams[{org_id, user_id}].push_back(stream.get());
  ++shared_->open;
  return stream;
}

void NotificationHub::publish(std::int64_t org_id, std::int64_t user_id, const std::string& event) {
  if (relay_ && relay_(org_id, user_id, event)) return;
  deliver(org_id, user_id, event);
}

void NotificationHub::deliver(std::int64_t org_id, std::int64_t user_id, const std::string& event) {
  std::lock_guard lock(shared_->mutex);
  auto it = shared_->streams.find({org_id, user_id});
  if (it == shared_->streams.end()) return;
  for (Stream* s : it->second) s->push(event);
}

void NotificationHub::shutdown() {
  std::lock_guard lock(shared_->mutex);
  shared_->shut = true;
  for (auto& [key, list] : shared_->streams)
    for (Stream* s : list) s->close();
}

}  // namespace tovrel::notifications
