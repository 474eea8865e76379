#pragma once
// What the business areas call to tell someone about their work. Each call stores the notice and
// pushes it to the recipient's open streams; a failure is logged and never undoes the caller's
// own work, which has already happened when these are called.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "db/db.h"
#include "http/caller.h"
#include "notifications/notification_hub.h"
#include "notifications/notification_repository.h"

namespace tovrel::notifications {

// The hub the calls below push to; set once when the routes are registered. Without one (a seed
// run before the service listens) notices are stored only and show at the next list or count.
void set_notify_hub(NotificationHub* hub);

void notify(db::Sql& sql, std::int64_t org_id, std::int64_t user_id, Notification n);

// The preparers of vouchers someone else has just reviewed (or posted), one notice per preparer.
void notify_vouchers_moved(db::Sql& sql, const http::Caller& actor, const std::vector<std::int64_t>& voucher_ids,
                           bool reviewed);

// A new payment request waits for review: every active colleague of its author is told. For a
// create call; imports tell the reviewers once per batch through notify_import_committed.
void notify_payment_waiting(db::Sql& sql, std::int64_t org_id, std::int64_t request_id);

// The importer learns that the batch is in the books (the commit may have taken a while); for
// payment requests, every colleague also learns how many now wait for review.
void notify_import_committed(db::Sql& sql, const http::Caller& caller, std::string_view batch_id);

}  // namespace tovrel::notifications
