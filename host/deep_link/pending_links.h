#pragma once
// The two queues where links wait until the interface takes them. The interface may not be loaded
// when a link arrives (a launch link, a link during start-up), so an event alone could be lost.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/commands.h"

namespace tovrel::host::deep_link {

/** Oldest first, no size limit, duplicates kept. Safe from any thread. */
class PendingList {
 public:
  void push(std::string value) noexcept;
  /** Moves the whole content out, leaving the list empty. */
  std::vector<std::string> take_all() noexcept;

 private:
  std::mutex mutex_;
  std::vector<std::string> items_;
};

/** Raw query strings of single sign-on result links. */
struct PendingSsoResults : PendingList {};
/** 40-hex-digit launcher hand-off tickets. */
struct PendingHandoffTickets : PendingList {};

/** The host's shared state for links, created at start-up and kept for the whole process. */
struct PendingLinks {
  PendingSsoResults sso_results;
  PendingHandoffTickets handoff_tickets;
};

/**
 * `take_pending_sso_results`, `take_pending_launcher_handoffs`, and `plugin:deep-link|get_current`
 * (the own-scheme URLs the process was opened with, for links the host leaves to the interface).
 */
void add_deep_link_commands(CommandRegistry& registry, std::shared_ptr<PendingLinks> pending,
                            std::vector<std::string> launch_links);

}  // namespace tovrel::host::deep_link
