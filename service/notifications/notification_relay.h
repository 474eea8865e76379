#pragma once
// Carries notification events between instances that share one PostgreSQL database: an event is
// sent with NOTIFY, every instance's listener (this one's too) hands it to its own hub.
#include <string_view>

#include "db/db.h"
#include "notifications/notification_hub.h"

namespace tovrel::notifications {

inline constexpr const char* kRelayChannel = "tovrel_notifications";

// From now on hub.publish goes through the database. An event too large for NOTIFY (about 8 KB) is
// delivered on this instance only; the unread count that follows it is small and reaches all.
void relay_through_database(NotificationHub& hub, db::Db& db);

// A payload the relay sent, delivered to this instance's streams; malformed payloads are dropped.
void deliver_relayed(NotificationHub& hub, std::string_view payload);

}  // namespace tovrel::notifications
