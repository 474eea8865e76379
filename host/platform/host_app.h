#pragma once
// The seam between the host's own modules and the window/webview toolkit. Only host/platform/gtk/
// includes GTK or WebKit; a macOS backend would implement the same interface beside it.
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace tovrel::host {

class HostApp {
 public:
  virtual ~HostApp() = default;
  /** Emits an event to every page of the application. Safe from any thread. */
  virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;
  /** Runs a task on the main loop. Safe from any thread. */
  virtual void on_main(std::function<void()> task) = 0;
  /** Shows, un-minimises and focuses the window `main` if it exists; failures are ignored. Main thread. */
  virtual void present_main_window() = 0;
  /**
   * Asks the user whether to sign in with a hand-off ticket that arrived by a link or an argument
   * (anyone can send those); `on_confirmed` runs on the main thread only if the user agrees. Main thread.
   */
  virtual void confirm_handoff(const std::string& ticket, std::function<void()> on_confirmed) = 0;
};

}  // namespace tovrel::host
