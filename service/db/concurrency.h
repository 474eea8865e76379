#pragma once
// What a write path uses to stay correct with many writers at once. On PostgreSQL transactions
// run at READ COMMITTED: a plain read lets another writer change the row before ours writes what
// it decided from it. A locking read makes that writer wait, and a waiting reader sees the row as
// committed. SQLite's writer transaction (BEGIN IMMEDIATE) already shuts out every other writer
// and has no such clause, so there the clause is empty.
#include <functional>
#include <string>
#include <string_view>

#include "db/db.h"

namespace tovrel::db {

// share: others may read and share-lock the row, nobody may change it (a period a voucher is
// saved into). exclusive: nobody else may lock or change it (a period being closed, a voucher
// being reviewed).
enum class RowLock { share, exclusive };

// " FOR SHARE OF alias" / " FOR UPDATE OF alias" on PostgreSQL, nothing on SQLite. Naming the
// alias keeps an outer join's other tables unlocked. Several rows of one table are locked in id
// order (ORDER BY id before the clause), so two writers never wait for each other crosswise.
std::string lock_clause(const Sql& sql, RowLock mode, std::string_view alias);

// The refusal a caller reads when the store turned a write down because of another writer: a
// unique key taken ("duplicate"), another constraint ("conflict"), or a deadlock or serialization
// failure ("busy"). The store's own text names tables and constraints, never something a user
// can act on, so it is replaced here.
Error store_refusal(std::string_view code);

// db.transaction(work), run again while the store answers "busy" (a deadlock broken by the
// server, a serialization failure, SQLite's busy timeout), at most attempts times in all, with a
// short growing pause between. work must start from nothing each time: it may run more than once.
Result<void> transaction_with_retry(Db& db, const std::function<Result<void>(Sql&)>& work, int attempts = 5);

}  // namespace tovrel::db
