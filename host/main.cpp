// Process entry of the desktop program: the start-up order lives here, each step in its own module.
#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/app_context.h"
#include "host/commands.h"
#include "host/deep_link/intake.h"
#include "host/deep_link/pending_links.h"
#include "host/platform/gtk/gtk_host.h"
#include "host/platform/gtk/gtk_window_fit.h"
#include "host/session_commands.h"
#include "session/watch.h"

namespace {

// Testing aids for the desktop tests, read from this process's own arguments only (a second launch's
// arguments are links, never options): "--smoke-probe=FILE" records what the start page shows,
// "--link-probe=FILE" what the page hears about links and what the take commands answer,
// "--print-to-pdf=DIR" sends each window.print() to a new PDF file in DIR instead of the print dialog,
// "--test-script=FILE" runs that script in the page once the document has been parsed.
std::optional<std::string> testing_aid_file(const std::vector<std::string>& args, std::string_view flag) {
  for (const auto& arg : args)
    if (arg.rfind(flag, 0) == 0 && arg.size() > flag.size()) return arg.substr(flag.size());
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tovrel::host;
  const auto started_at = std::chrono::steady_clock::now();
  std::vector<std::string> args(argv, argv + argc);
  auto pending_links = std::make_shared<deep_link::PendingLinks>();
  const auto launch_links = deep_link::launch_links(args);

  auto context = build_app_context_on_thread(args, started_at, embedded_assets());
  if (!context) {
    std::cerr << "[host] cannot build the application context: " << context.error().message << "\n";
    return 101;
  }

  CommandRegistry registry;
  add_core_commands(registry, args);
  add_session_commands(registry);
  deep_link::add_deep_link_commands(registry, pending_links, launch_links);

  GtkHostHooks hooks;
  hooks.install_window = [](HostApp&, void* window) { return install_gtk_window_fit(window, std::cerr); };
  hooks.after_window = [pending_links, launch_links](HostApp& app) {
    tovrel::session::spawn_session_watcher(tovrel::session::kWatchInterval,
                                           [&app](const std::string& event, const nlohmann::json& payload) { app.emit(event, payload); });
    // On Linux, links that arrive while running come as second launches (on_second_launch below);
    // there is nothing else to subscribe to. The interface is not loaded yet, so launch links only queue.
    deep_link::take_in_launch_links(app, *pending_links, launch_links);
  };
  hooks.on_second_launch = [pending_links](HostApp& app, std::vector<std::string> second_args) {
    deep_link::take_in_forwarded_launch(app, *pending_links, second_args);
  };
  hooks.on_page_link = [pending_links](HostApp& app, const std::string& url, bool interface_shown) {
    return deep_link::take_in_page_link(app, *pending_links, url, interface_shown);
  };
  GtkHostOptions options{testing_aid_file(args, "--smoke-probe="), testing_aid_file(args, "--link-probe="),
                         testing_aid_file(args, "--print-to-pdf="), testing_aid_file(args, "--test-script=")};
  return run_gtk_host(std::move(*context), registry, std::move(hooks), std::move(options));
}
