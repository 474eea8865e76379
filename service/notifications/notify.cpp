/*
 * Stores notices raised by business areas and pushes them to live streams through a process-wide
 * hub pointer. notify is the shared path: it sets the time if none is given, creates the row
 * through the caller's Sql, and logs and returns on failure. When a hub is set, it then publishes
 * the notice and the new unread count. The voucher, payment-request and import helpers look up
 * their rows, build titles and bodies in the current language with tr, and call notify once for
 * each recipient.
 */
#include "notifications/notify.h"

#include <atomic>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "clock.h"
#include "i18n.h"
#include "log.h"

namespace tovrel::notifications {

namespace {

// The pointer is atomic, so request threads can read it without a lock while it is being set.
std::atomic<NotificationHub*> g_hub{nullptr};

using nlohmann::json;

std::string three_digits(std::int64_t n) {
  std::string s = std::to_string(n);
  // Pads to three digits: 7 gives "007" and 42 gives "042", while 1234 stays "1234".
  return s.size() < 3 ? std::string(3 - s.size(), '0') + s : s;
}

}  // namespace

void set_notify_hub(NotificationHub* hub) { g_hub.store(hub); }

void notify(db::Sql& sql, std::int64_t org_id, std::int64_t user_id, Notification n) {
  // Zero means unset; a time the caller gave is kept.
  if (n.created_at_ms == 0) n.created_at_ms = now_ms();
  NotificationRepository repo(sql);
  auto created = repo.create(org_id, user_id, std::move(n));
  if (!created) {
    service::log_line("notify: " + created.error().message);
    return;
  }
  NotificationHub* hub = g_hub.load();
  // Without a hub the notice is only stored.
  if (!hub) return;
  hub->publish(org_id, user_id, json{{"kind", "notification"}, {"payload", to_json(*created)}}.dump());
  if (auto count = repo.unread_count(org_id, user_id))
    hub->publish(org_id, user_id, json{{"kind", "unread"}, {"payload", {{"count", *count}}}}.dump());
}

void notify_vouchers_moved(db::Sql& sql, const http::Caller& actor, const std::vector<std::int64_t>& voucher_ids,
                           bool reviewed) {
  // An empty list returns here, since "IN ()" would not be valid SQL.
  if (voucher_ids.empty()) return;
  std::string marks;
  std::vector<db::Value> params{actor.org_id};
  for (auto id : voucher_ids) {
    // There is one placeholder per id, so three ids give "?, ?, ?", after org_id as the first
    // parameter.
    marks += marks.empty() ? "?" : ", ?";
    params.emplace_back(id);
  }
  // Ordering by voucher_no lists each preparer's labels in number order.
  auto rows = sql.query_values("SELECT preparer_id, voucher_type, voucher_no FROM vouchers WHERE org_id = ? AND id IN (" +
                                   marks + ") ORDER BY voucher_no",
                               std::move(params));
  if (!rows) {
    service::log_line("notify: " + rows.error().message);
    return;
  }
  std::map<std::int64_t, std::vector<std::string>> by_preparer;
  for (const auto& r : *rows) {
    auto preparer = r.optional_integer(0);
    // Vouchers with no preparer, or prepared by the actor, produce no notice.
    if (!preparer || *preparer == actor.user_id) continue;
    // A type "A" with number 5 gives the label "A-005".
    by_preparer[*preparer].push_back(r.text(1) + "-" + three_digits(r.integer(2)));
  }
  const std::string who = actor.username;
  for (auto& [user_id, labels] : by_preparer) {
    Notification n;
    n.title = reviewed ? tr("凭证已审核", "Vouchers reviewed") : tr("凭证已过账", "Vouchers posted");
    std::string list;
    for (const auto& l : labels) list += (list.empty() ? "" : tr("、", ", ")) + l;
    n.body = who + (reviewed ? tr(" 审核了您制单的凭证：", " reviewed your vouchers: ")
                             : tr(" 过账了您制单的凭证：", " posted your vouchers: ")) + list;
    n.category = "finance";
    n.type = reviewed ? "finance.voucher_reviewed" : "finance.voucher_posted";
    // count is the number of vouchers for this preparer, not the whole batch.
    n.data = json{{"link", "/accounting/vouchers"}, {"count", static_cast<std::int64_t>(labels.size())}};
    notify(sql, actor.org_id, user_id, std::move(n));
  }
}

namespace {

// Every active colleague of `author` hears of requests waiting for review; the author already knows.
void tell_reviewers(db::Sql& sql, std::int64_t org_id, std::optional<std::int64_t> author, const std::string& body,
                    const json& data) {
  auto users = sql.query("SELECT id FROM users WHERE org_id = ? AND status = 1 ORDER BY id", org_id);
  if (!users) {
    service::log_line("notify: " + users.error().message);
    return;
  }
  for (const auto& u : *users) {
    // When author is nullopt, nobody is skipped.
    if (author && u.integer(0) == *author) continue;
    Notification n;
    n.title = tr("请款单待审核", "Payment request awaiting review");
    n.body = body;
    n.severity = "warning";
    n.category = "finance";
    n.type = "finance.payment_request";
    n.data = data;
    notify(sql, org_id, u.integer(0), std::move(n));
  }
}

}  // namespace

void notify_payment_waiting(db::Sql& sql, std::int64_t org_id, std::int64_t request_id) {
  auto request = sql.query_one("SELECT request_no, created_by FROM payment_requests WHERE org_id = ? AND id = ?", org_id,
                               request_id);
  // A failed query and a missing request both return here without a log line.
  if (!request || !*request) return;
  const std::string number = (*request)->text(0);
  // A request with no creator passes nullopt, so every user in the query is told.
  tell_reviewers(sql, org_id, (*request)->optional_integer(1),
                 tr("请款单 ", "Payment request ") + number + tr(" 等待审核", " is waiting for review"),
                 json{{"link", "/funds/payment-request"}, {"requestNo", number}});
}

void notify_import_committed(db::Sql& sql, const http::Caller& caller, std::string_view batch_id) {
  auto batch = sql.query_one(
      "SELECT dataset, file_name, valid_rows, inserted_rows FROM migration_batches WHERE org_id = ? AND id = ?", caller.org_id,
      std::string(batch_id));
  if (!batch || !*batch) return;
  const std::string dataset = (*batch)->text(0);
  Notification n;
  n.title = tr("数据导入已完成", "Import committed");
  // The importer's notice counts valid_rows, while the reviewers' count below uses inserted_rows.
  n.body = (*batch)->text(1) + tr(" 已导入 ", ": ") + std::to_string((*batch)->integer(2)) + tr(" 行", " rows imported");
  n.category = "system";
  n.type = "system.import_committed";
  n.data = json{{"link", "/migration"}, {"dataset", dataset}, {"batch", std::string(batch_id)}};
  notify(sql, caller.org_id, caller.user_id, std::move(n));
  // Imported payment requests wait for review like new ones, but a batch is one notice for the
  // reviewers, not one per request, and it is sent only once the batch is in the books.
  const std::int64_t requests = (*batch)->integer(3);
  // Only a payment-request batch that inserted at least one row tells the reviewers; the importer
  // is left out as the author.
  if (dataset == "payment_requests" && requests > 0)
    tell_reviewers(sql, caller.org_id, caller.user_id,
                   std::to_string(requests) + tr(" 张导入的请款单等待审核", " imported payment requests are waiting for review"),
                   json{{"link", "/funds/payment-request"}, {"count", requests}, {"batch", std::string(batch_id)}});
}

}  // namespace tovrel::notifications
