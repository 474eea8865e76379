// Process entry of the desktop program: the start-up order lives here, each step in its own module.
#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/app_context.h"
#include "host/commands.h"
#include "host/platform/gtk/gtk_host.h"
#include "host/session_commands.h"
#include "session/watch.h"

namespace {

// Testing aid for the desktop smoke test: "--smoke-probe=FILE" records what the start page shows.
std::optional<std::string> smoke_probe_file(const std::vector<std::string>& args) {
  constexpr std::string_view flag = "--smoke-probe=";
  for (const auto& arg : args)
    if (arg.rfind(flag, 0) == 0 && arg.size() > flag.size()) return arg.substr(flag.size());
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tovrel::host;
  const auto started_at = std::chrono::steady_clock::now();
  std::vector<std::string> args(argv, argv + argc);

  auto context = build_app_context_on_thread(args, started_at, embedded_assets());
  if (!context) {
    std::cerr << "[host] cannot build the application context: " << context.error().message << "\n";
    return 101;
  }

  CommandRegistry registry;
  add_core_commands(registry, args);
  add_session_commands(registry);

  GtkHostHooks hooks;
  hooks.after_window = [](HostApp& app) {
    tovrel::session::spawn_session_watcher(tovrel::session::kWatchInterval,
                                           [&app](const std::string& event, const nlohmann::json& payload) { app.emit(event, payload); });
  };
  GtkHostOptions options{smoke_probe_file(args)};
  return run_gtk_host(std::move(*context), registry, std::move(hooks), std::move(options));
}
