/*
 * Sends links from every source through one path. `take_in_texts` classifies each text: sign-on
 * results go straight to their queue, while tickets go to `offer_handoff_ticket`, which queues
 * nothing until the user confirms. `take_in` queues a value, emits it when asked and raises the
 * window. Launch links are only queued, because no page is listening yet; links arriving while
 * running are announced as well. `take_in_forwarded_launch` and `take_in_page_link` decide which
 * of these a forwarded launch or a page navigation becomes.
 */
#include "host/deep_link/intake.h"

#include "host/deep_link/links.h"

namespace tovrel::host::deep_link {
namespace {

void take_in(HostApp& app, PendingList& queue, std::string_view event, const std::string& value, bool emit_now) {
  if (!value.empty()) queue.push(value);
  // An empty value is not worth keeping, but it is still announced: a page waiting for a sign-on
  // must hear that the sign-on came back, even with nothing to exchange.
  if (emit_now) app.emit(std::string(event), value);
  // The window is raised on every call, even for an empty value and even when nothing is emitted.
  app.present_main_window();
}

void take_in_texts(HostApp& app, PendingLinks& pending, const std::vector<std::string>& texts, bool emit_now) {
  for (const auto& text : texts) {
    const auto link = classify_link(text);
    // Texts matching neither kind, such as business links or ordinary arguments, are skipped
    // without raising the window.
    if (!link) continue;
    if (link->kind == LinkKind::sso_result) emit_sso_result_query(app, pending.sso_results, link->value, emit_now);
    else offer_handoff_ticket(app, pending.handoff_tickets, link->value);
  }
}

}  // namespace

void emit_sso_result_query(HostApp& app, PendingSsoResults& queue, const std::string& query, bool emit_now) {
  take_in(app, queue, sso_result_event, query, emit_now);
}

void emit_handoff_ticket(HostApp& app, PendingHandoffTickets& queue, const std::string& ticket, bool emit_now) {
  take_in(app, queue, launcher_handoff_event, ticket, emit_now);
}

void offer_handoff_ticket(HostApp& app, PendingHandoffTickets& queue, const std::string& ticket) {
  app.present_main_window();
  // Confirmed later, when the interface may already be listening: announced as well as queued.
  app.confirm_handoff(ticket, [&app, &queue, ticket] { emit_handoff_ticket(app, queue, ticket, true); });
}

std::vector<std::string> launch_links(const std::vector<std::string>& args) {
  std::vector<std::string> urls;
  // Starts at 1 to skip the program path.
  for (std::size_t i = 1; i < args.size(); ++i)
    if (is_own_scheme_url(args[i])) urls.push_back(args[i]);
  return urls;
}

void take_in_launch_links(HostApp& app, PendingLinks& pending, const std::vector<std::string>& urls) {
  take_in_texts(app, pending, urls, false);
}

void take_in_new_urls(HostApp& app, PendingLinks& pending, const std::vector<std::string>& urls) {
  take_in_texts(app, pending, urls, true);
}

void take_in_second_launch(HostApp& app, PendingLinks& pending, const std::vector<std::string>& args) {
  take_in_texts(app, pending, args, true);
  // Here the window comes forward even when no argument was recognised, unlike a forwarded link
  // delivery.
  app.present_main_window();
}

void take_in_forwarded_launch(HostApp& app, PendingLinks& pending, const std::vector<std::string>& args) {
  const auto urls = launch_links(args);
  if (urls.empty()) {
    take_in_second_launch(app, pending, args);
    return;
  }
  // The raw list goes out first and includes every own-scheme URL, business links too, before any
  // classified events.
  app.emit(std::string(new_url_event), urls);
  take_in_new_urls(app, pending, urls);
  std::vector<std::string> others;
  for (std::size_t i = 1; i < args.size(); ++i)
    if (!is_own_scheme_url(args[i])) others.push_back(args[i]);
  // Non-URL arguments are classified as well, so a bare ticket or a "--handoff=" argument next to
  // the URLs still reaches `offer_handoff_ticket`.
  take_in_texts(app, pending, others, true);
}

PageLinkOutcome take_in_page_link(HostApp& app, PendingLinks& pending, std::string_view url, bool interface_shown) {
  if (!is_own_scheme_url(url)) return PageLinkOutcome::not_ours;
  const std::string text(url);
  if (interface_shown) {
    // The empty first element sits in the program-path position, which `launch_links` and the loop
    // above skip, so the URL is read as the first argument.
    take_in_forwarded_launch(app, pending, {"", text});
    return PageLinkOutcome::taken;
  }
  const auto link = classify_link(text);
  // An unrecognised link, such as a business link, still counts as taken: the page does not
  // navigate and the interface is not reloaded.
  if (!link) return PageLinkOutcome::taken;
  // Only queued, because the interface is not loaded to hear an event; the reload lets it collect
  // the queue.
  take_in_launch_links(app, pending, {text});
  return PageLinkOutcome::reload_interface;
}

}  // namespace tovrel::host::deep_link
