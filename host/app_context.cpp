/*
 * Settles which address the window starts at and which origin gets the bridge, either from a
 * development server address or from the embedded asset table. build_app_context turns any
 * exception into an "invalid" Error so that its noexcept holds. build_app_context_on_thread runs
 * the same work through a BuildJob on its own thread and joins that thread before reading the
 * result, so the job can live on the caller's stack.
 */
#include "host/app_context.h"

#include <pthread.h>

#include <cstring>

#include "host/app_config.h"

namespace tovrel::host {

Result<AppContext> build_app_context(std::vector<std::string> launch_args,
                                     std::chrono::steady_clock::time_point started_at,
                                     std::span<const EmbeddedAsset> assets) noexcept {
  try {
    AppContext context;
    context.launch_args = std::move(launch_args);
    context.started_at = started_at;
    if (!config::dev_server_url.empty()) {
      context.start_url = std::string(config::dev_server_url);
      const auto scheme_end = context.start_url.find("://");
      const auto origin_end = context.start_url.find('/', scheme_end == std::string::npos ? 0 : scheme_end + 3);
      context.trusted_origin = context.start_url.substr(0, origin_end);
      return context;
    }
    context.assets = assets;
    // An embedded build is refused unless it has /index.html, because serve_asset falls back to
    // that page for any path it cannot find.
    if (!find_asset(context.assets, "/index.html"))
      return make_error("invalid", "the embedded interface has no /index.html");
    context.start_url = std::string(config::start_url);
    context.trusted_origin = std::string(config::app_origin);
    return context;
  } catch (const std::exception& e) {
    return make_error("invalid", e.what());
  }
}

namespace {
struct BuildJob {
  std::vector<std::string> args;
  std::chrono::steady_clock::time_point started_at;
  std::span<const EmbeddedAsset> assets;
  // The result starts as an error, so the job reports a failure until run_build assigns a result.
  Result<AppContext> result = make_error("invalid", "application context was not built");
};

void* run_build(void* raw) {
  auto* job = static_cast<BuildJob*>(raw);
  job->result = build_app_context(std::move(job->args), job->started_at, job->assets);
  return nullptr;
}
}  // namespace

Result<AppContext> build_app_context_on_thread(std::vector<std::string> launch_args,
                                               std::chrono::steady_clock::time_point started_at,
                                               std::span<const EmbeddedAsset> assets) noexcept {
  BuildJob job{std::move(launch_args), started_at, assets};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return make_error("thread", "cannot prepare the start-up thread");
  pthread_attr_setstacksize(&attr, 8u * 1024u * 1024u);
  pthread_t thread;
  const int created = pthread_create(&thread, &attr, run_build, &job);
  // The attributes can be destroyed right after pthread_create, because the new thread does not
  // depend on them.
  pthread_attr_destroy(&attr);
  if (created != 0) return make_error("thread", std::string("cannot create the start-up thread: ") + std::strerror(created));
  // The join must come before reading job.result: the thread writes into job, which lives in this
  // stack frame.
  pthread_join(thread, nullptr);
  return std::move(job.result);
}

}  // namespace tovrel::host
