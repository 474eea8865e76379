#pragma once
// What both stores do alike around connections of their own kind: a fixed pool that lends one
// connection at a time, and a transaction that commits when the work succeeds and rolls back on
// anything else.
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "db/db.h"

namespace tovrel::db {

// Connection is a store's own connection; run_transaction needs its Result<void> exec(std::string_view).
template <class Connection>
class ConnectionPool {
 public:
  explicit ConnectionPool(std::vector<std::unique_ptr<Connection>> connections) : all_(std::move(connections)) {
    for (auto& c : all_) idle_.push_back(c.get());
  }

  // One connection until the lease ends; waits while every connection is lent.
  class Lease {
   public:
    explicit Lease(ConnectionPool& pool) : pool_(pool) {
      std::unique_lock lock(pool_.mutex_);
      pool_.available_.wait(lock, [&] { return !pool_.idle_.empty(); });
      c_ = pool_.idle_.back();
      pool_.idle_.pop_back();
    }
    ~Lease() {
      {
        std::lock_guard lock(pool_.mutex_);
        pool_.idle_.push_back(c_);
      }
      pool_.available_.notify_one();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection& operator*() const { return *c_; }
    Connection* operator->() const { return c_; }

   private:
    ConnectionPool& pool_;
    Connection* c_ = nullptr;
  };

  Lease lease() { return Lease(*this); }

 private:
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<Connection*> idle_;
  std::vector<std::unique_ptr<Connection>> all_;
};

// begin, then work on tx (statements on c), then COMMIT; ROLLBACK when the work fails or throws or
// the commit fails. A throw becomes an "internal" error so the connection goes back clean.
template <class Connection>
Result<void> run_transaction(Connection& c, Sql& tx, std::string_view begin,
                             const std::function<Result<void>(Sql&)>& work) {
  if (auto begun = c.exec(begin); !begun) return begun.error();
  Result<void> outcome = make_error("db", "transaction did not run");
  try {
    outcome = work(tx);
  } catch (const std::exception& e) {
    outcome = make_error("internal", e.what());
  }
  if (!outcome) {
    (void)c.exec("ROLLBACK");
    return outcome;
  }
  if (auto committed = c.exec("COMMIT"); !committed) {
    (void)c.exec("ROLLBACK");
    return committed.error();
  }
  return {};
}

}  // namespace tovrel::db
