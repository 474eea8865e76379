#include "host/deep_link/pending_links.h"

namespace tovrel::host::deep_link {

void PendingList::push(std::string value) noexcept {
  std::lock_guard lock(mutex_);
  try {
    items_.push_back(std::move(value));
  } catch (...) {
    // Out of memory: the value is dropped, as a broken queue must not take the intake path down with it.
  }
}

std::vector<std::string> PendingList::take_all() noexcept {
  std::vector<std::string> taken;
  std::lock_guard lock(mutex_);
  taken.swap(items_);
  return taken;
}

void add_deep_link_commands(CommandRegistry& registry, std::shared_ptr<PendingLinks> pending,
                            std::vector<std::string> launch_links) {
  // On the main loop, where the intake paths also run: a take is then ordered exactly after every
  // link that arrived before the page asked, and moving a short list out needs no worker.
  registry.add("take_pending_sso_results",
               Command{{}, [pending](const Json&) { return CommandReply::success(OrderedJson(pending->sso_results.take_all())); },
                       CommandThread::main});
  registry.add("take_pending_launcher_handoffs",
               Command{{}, [pending](const Json&) { return CommandReply::success(OrderedJson(pending->handoff_tickets.take_all())); },
                       CommandThread::main});
  registry.add("plugin:deep-link|get_current",
               Command{{}, [links = std::move(launch_links)](const Json&) { return CommandReply::success(OrderedJson(links)); }});
}

}  // namespace tovrel::host::deep_link
