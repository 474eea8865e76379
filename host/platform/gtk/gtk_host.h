#pragma once
// GTK 3 + WebKitGTK 4.1 backend of the host: the application (single instance over D-Bus), the window
// `main` with its webview, the private scheme serving the embedded interface, and the bridge.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "host/app_context.h"
#include "host/commands.h"
#include "host/deep_link/intake.h"
#include "host/platform/host_app.h"
#include "host/testing_aids.h"

namespace tovrel::host {

/** What start-up hands the backend; each hook runs on the main thread at its place in the start-up order. */
struct GtkHostHooks {
  // Setup step 1: fit the (not yet shown) window and show it. An error stops start-up.
  std::function<Result<void>(HostApp&, void* gtk_window)> install_window;
  // Setup steps 2-4: watcher, deep-link subscription, launch links.
  std::function<void(HostApp&)> after_window;
  // A second launch handed over its arguments (program path first).
  std::function<void(HostApp&, std::vector<std::string> args)> on_second_launch;
  // The page itself was sent to `url`; `interface_shown` says whether it shows the interface now.
  std::function<deep_link::PageLinkOutcome(HostApp&, const std::string& url, bool interface_shown)> on_page_link;
  // Register commands that need the running application (window operations, event emission).
  std::function<void(HostApp&, CommandRegistry&)> add_app_commands;
  // A second launch's standard input carried a hand-off ticket ("--handoff-stdin").
  std::function<void(HostApp&, const std::string& ticket)> on_handoff_input;
};

// The testing aids (testing_aids.h); all empty for a program a user started.
using GtkHostOptions = TestingAids;

/** Runs the application until the window closes; returns the process exit status. */
int run_gtk_host(AppContext context, CommandRegistry& registry, GtkHostHooks hooks, GtkHostOptions options);

}  // namespace tovrel::host
