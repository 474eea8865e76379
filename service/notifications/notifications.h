#pragma once
// Notifications for one user: stored, counted, and pushed to the user's open event streams.
// Any area that wants to tell a user something calls send_notification.
#include <cstdint>

#include "db/db.h"
#include "http/router.h"
#include "notifications/notification_hub.h"
#include "notifications/notification_repository.h"

namespace tovrel::notifications {

Result<Notification> send_notification(db::Db& db, NotificationHub& hub, std::int64_t org_id, std::int64_t user_id,
                                        Notification n);

void register_notification_routes(http::Router& router, db::Db& db, NotificationHub& hub);

}  // namespace tovrel::notifications
