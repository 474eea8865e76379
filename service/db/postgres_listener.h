#pragma once
// Receives the NOTIFY payloads of one channel on a connection of its own, on a thread of its own,
// for the life of the object. A lost connection is made again; what was sent while it was down is
// not replayed, so listeners carry only what may be missed (live events; the data stays in tables).
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "common/result.h"

namespace tovrel::db {

class PostgresListener {
 public:
  using Receive = std::function<void(std::string_view payload)>;
  // channel is a fixed name of the service's, never caller input: LISTEN takes no parameters.
  static Result<std::unique_ptr<PostgresListener>> start(std::string url, std::string channel, Receive receive);
  ~PostgresListener();
  PostgresListener(const PostgresListener&) = delete;
  PostgresListener& operator=(const PostgresListener&) = delete;

 private:
  PostgresListener(std::string url, std::string channel, Receive receive);
  void run();

  std::string url_, channel_;
  Receive receive_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace tovrel::db
