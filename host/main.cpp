// Process entry of the desktop program: the start-up order lives here, each step in its own module.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/app_context.h"
#include "host/commands.h"
#include "host/deep_link/handoff_channel.h"
#include "host/deep_link/intake.h"
#include "host/deep_link/pending_links.h"
#include "host/platform/gtk/gtk_host.h"
#include "host/platform/gtk/gtk_window_fit.h"
#include "host/session_commands.h"
#include "host/testing_aids.h"
#include "session/watch.h"

int main(int argc, char** argv) {
  using namespace tovrel::host;
  const auto started_at = std::chrono::steady_clock::now();
  std::vector<std::string> args(argv, argv + argc);
  // The copy above is all the program needs; the process list must not show a ticket for the whole run.
  deep_link::hide_handoff_arguments(argc, argv);
  const auto handoff = deep_link::split_launch_handoff(args);
  auto pending_links = std::make_shared<deep_link::PendingLinks>();
  const auto launch_links = deep_link::launch_links(args);

  const TestingAids aids = read_testing_aids(args, std::getenv(kTestingAidsEnv));
  for (std::size_t i = 1; i < args.size() && !aids.any(); ++i)
    if (is_testing_aid_argument(args[i])) {
      std::cerr << "[host] testing aids are ignored unless " << kTestingAidsEnv << "=1 is set\n";
      break;
    }

  // The whole argument list still goes to the single-instance facility: when another instance runs,
  // it is the one that takes in what this launch carried.
  auto context = build_app_context_on_thread(args, started_at, embedded_assets());
  if (!context) {
    std::cerr << "[host] cannot build the application context: " << context.error().message << "\n";
    return 101;
  }

  CommandRegistry registry;
  add_core_commands(registry, handoff.shown_args);
  add_session_commands(registry);
  deep_link::add_deep_link_commands(registry, pending_links, launch_links);

  GtkHostHooks hooks;
  hooks.install_window = [](HostApp&, void* window) { return install_gtk_window_fit(window, std::cerr); };
  hooks.after_window = [pending_links, launch_links, handoff](HostApp& app) {
    tovrel::session::spawn_session_watcher(tovrel::session::kWatchInterval,
                                           [&app](const std::string& event, const nlohmann::json& payload) { app.emit(event, payload); });
    // On Linux, links that arrive while running come as second launches (on_second_launch below);
    // there is nothing else to subscribe to. The interface is not loaded yet, so launch links only queue.
    deep_link::take_in_launch_links(app, *pending_links, launch_links);
    for (const auto& ticket : handoff.offered_tickets) deep_link::offer_handoff_ticket(app, pending_links->handoff_tickets, ticket);
  };
  hooks.on_second_launch = [pending_links](HostApp& app, std::vector<std::string> second_args) {
    deep_link::take_in_forwarded_launch(app, *pending_links, second_args);
  };
  hooks.on_page_link = [pending_links](HostApp& app, const std::string& url, bool interface_shown) {
    return deep_link::take_in_page_link(app, *pending_links, url, interface_shown);
  };
  // "--handoff-stdin", at the first launch or a second one: the ticket the launcher wrote to our input.
  hooks.on_handoff_input = [pending_links](HostApp& app, const std::string& ticket) {
    deep_link::emit_handoff_ticket(app, pending_links->handoff_tickets, ticket, true);
  };
  return run_gtk_host(std::move(*context), registry, std::move(hooks), aids);
}
