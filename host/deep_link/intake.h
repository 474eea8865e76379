#pragma once
// The ways a link reaches the running program, and what each does with it: queue, tell the page, and
// bring the window forward. Everything here runs on the main thread.
#include <string>
#include <string_view>
#include <vector>

#include "host/deep_link/pending_links.h"
#include "host/platform/host_app.h"

namespace tovrel::host::deep_link {

inline constexpr std::string_view sso_result_event = "sso-result";
inline constexpr std::string_view launcher_handoff_event = "launcher-handoff";
// The raw-link notification the interface listens to; its payload is the array of URLs.
inline constexpr std::string_view new_url_event = "deep-link://new-url";

/** Queues a non-empty query, emits "sso-result" when `emit_now`, then presents the window. */
void emit_sso_result_query(HostApp& app, PendingSsoResults& queue, const std::string& query, bool emit_now);
/**
 * Queues a non-empty ticket, emits "launcher-handoff" when `emit_now`, then presents the window. Only
 * for tickets the launcher handed over itself (standard input) or that the user confirmed.
 */
void emit_handoff_ticket(HostApp& app, PendingHandoffTickets& queue, const std::string& ticket, bool emit_now);

/**
 * A ticket from a link or an argument: the window comes forward and the user is asked; only a
 * confirmed ticket is queued and announced.
 */
void offer_handoff_ticket(HostApp& app, PendingHandoffTickets& queue, const std::string& ticket);

/** The own-scheme URLs among the arguments after the program path. */
std::vector<std::string> launch_links(const std::vector<std::string>& args);

/** Links the process was opened with: queued only; the interface takes them once it has loaded. */
void take_in_launch_links(HostApp& app, PendingLinks& pending, const std::vector<std::string>& urls);
/** Links delivered while running: each recognised one is queued and announced at once. */
void take_in_new_urls(HostApp& app, PendingLinks& pending, const std::vector<std::string>& urls);
/** A second launch's arguments, program path first: classified in order, then the window comes forward. */
void take_in_second_launch(HostApp& app, PendingLinks& pending, const std::vector<std::string>& args);

/**
 * What a second launch forwarded by the single-instance facility means. Where the system opens a link
 * by starting the program with the URL (Linux), a launch carrying own-scheme URLs is a link delivery:
 * the URLs are announced raw and taken in as new links, the other arguments after the program path
 * are classified too, and the window comes forward only if something was recognised, so a business
 * link left to the interface does not raise it. Any other launch is a plain second launch.
 */
void take_in_forwarded_launch(HostApp& app, PendingLinks& pending, const std::vector<std::string>& args);

/** What the window does after the page itself was sent to an address of the program's scheme. */
enum class PageLinkOutcome {
  not_ours,          // another address: the page goes there as usual
  taken,             // the interface heard it at once; the page stays where it is
  reload_interface,  // queued for the interface, which is not showing: load it again to take it
};

/**
 * A link the page itself was sent to rather than one the system delivered: the last step of a
 * single sign-on runs in the window, and the service's page ends by going to the result link. Such
 * a link never loads as a page. While the interface shows, it is announced like any new link;
 * otherwise (the window shows the service's page) a recognised one is queued for the interface.
 */
PageLinkOutcome take_in_page_link(HostApp& app, PendingLinks& pending, std::string_view url, bool interface_shown);

}  // namespace tovrel::host::deep_link
