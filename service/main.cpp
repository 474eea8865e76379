/*
 * Turns the command line and the process environment into a Config and dispatches on its action. A
 * configuration error is printed to stderr and exits 2, while help and version print and exit 0.
 * The migrate and publish actions return their own exit codes, and only the run action goes on to
 * route listing or the service itself.
 */
#include <iostream>

#include "config.h"
#include "route_list.h"
#include "service_app.h"

int main(int argc, char** argv) {
  using tovrel::service::Config;
  std::vector<std::string> args(argv + 1, argv + argc);
  auto config = tovrel::service::parse_config(args, tovrel::service::process_environment());
  if (!config) {
    std::cerr << "tovrel-finance-service: " << config.error().message << "\n";
    return 2;
  }
  switch (config->action) {
    case Config::Action::help: std::cout << tovrel::service::help_text(); return 0;
    case Config::Action::version: std::cout << "tovrel-finance-service " << TOVREL_SERVICE_VERSION << "\n"; return 0;
    case Config::Action::migrate_data: return tovrel::service::run_migrate_data(*config);
    case Config::Action::publish_release: return tovrel::service::run_publish_release(*config);
    case Config::Action::run: break;
  }
  if (config->list_routes) return tovrel::service::print_routes(*config);
  return tovrel::service::run_service(*config);
}
