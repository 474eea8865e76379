/*
 * Writer helpers: a row-lock clause for Postgres, localized errors for a store's refusal codes,
 * and a transaction runner that repeats busy transactions. Only "busy" is retried. Each retry runs
 * the whole work again in a new transaction, so the work must leave no effect outside it.
 */
#include "db/concurrency.h"

#include <chrono>
#include <random>
#include <thread>

#include "i18n.h"

namespace tovrel::db {

std::string lock_clause(const Sql& sql, RowLock mode, std::string_view alias) {
  // Other dialects get no clause, so there the query takes no row lock.
  if (sql.dialect() != Dialect::postgres) return {};
  return std::string(mode == RowLock::share ? " FOR SHARE OF " : " FOR UPDATE OF ") + std::string(alias);
}

Error store_refusal(std::string_view code) {
  if (code == "duplicate")
    return make_error("duplicate", tr("该记录已存在，可能刚被他人保存，请刷新后再试",
                                      "This record already exists; someone may have just saved it. Reload and try again"));
  if (code == "busy")
    return make_error("busy", tr("数据正被他人同时修改，请稍后再试",
                                 "Someone else is changing the same data; try again in a moment"));
  // Any code other than duplicate or busy becomes conflict.
  return make_error("conflict", tr("数据已被他人修改或仍被其他记录使用，请刷新后再试",
                                   "The data was changed by someone else or is still in use; reload and try again"));
}

Result<void> transaction_with_retry(Db& db, const std::function<Result<void>(Sql&)>& work, int attempts) {
  // One generator per thread, seeded once, so drawing jitter needs no lock.
  thread_local std::minstd_rand jitter{std::random_device{}()};
  Result<void> outcome;
  for (int attempt = 1;; ++attempt) {
    outcome = db.transaction(work);
    // Returns success, any error that is not busy, or the last busy error; attempts of 1 or less
    // give a single try.
    if (outcome || outcome.error().code != "busy" || attempt >= attempts) return outcome;
    // Writers that met in a deadlock would meet again if they came back in step.
    const int base_ms = 5 << attempt;
    std::this_thread::sleep_for(std::chrono::milliseconds(base_ms + static_cast<int>(jitter() % base_ms)));
  }
}

}  // namespace tovrel::db
