#include "host/platform/gtk/gtk_host.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "host/app_config.h"
#include "host/bridge_script.h"
#include "host/deep_link/launcher_link.h"
#include "host/locale/interface_language.h"
#include "host/platform/gtk/gtk_print.h"

namespace tovrel::host {
namespace {

using Json = nlohmann::json;

/** A few threads for commands, so a session command waiting up to 5 s for its lock never blocks the window. */
class WorkerPool {
 public:
  explicit WorkerPool(unsigned count) {
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { loop(); });
  }
  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
  }
  void post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }

 private:
  void loop() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

std::string origin_of(const char* uri) {
  if (!uri) return {};
  std::string text(uri);
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string::npos) return {};
  return text.substr(0, text.find('/', scheme_end + 3));
}

bool is_external_address(std::string_view url) {
  auto starts = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://") || starts("mailto:") || starts("tel:");
}

// WebKit's own memory monitor checks the web process every few seconds and, above the conservative
// share of the limit, drops what it can rebuild (decoded images, font and style caches, freed heap
// pages); above the strict share it also collects garbage and throws away compiled code. The sign-in
// page sits at about 20-30 MB by WebKit's count, so the conservative share is set below that: an idle
// window gives back about 11 MB (PSS) for about 10 ms of work per check. The strict share stays far
// above a working page so a busy page never loses its compiled code. The limit never kills the process.
WebKitMemoryPressureSettings* web_memory_pressure_settings() {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, 256);  // MB
  webkit_memory_pressure_settings_set_conservative_threshold(settings, 0.05);
  webkit_memory_pressure_settings_set_strict_threshold(settings, 0.5);
  webkit_memory_pressure_settings_set_kill_threshold(settings, 0);
  webkit_memory_pressure_settings_set_poll_interval(settings, 10);  // seconds
  return settings;
}

// Testing aid for the smoke test: waits for the start page's bridge status, lets that frame be drawn,
// and posts the status, the page text and the page's own timings to the host.
constexpr std::string_view smoke_probe_script = R"JS((() => {
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tovrelSmoke;
  if (!channel) return;
  const send = (status) => {
    const navigation = performance.getEntriesByType('navigation')[0];
    const paint = performance.getEntriesByType('paint').find((entry) => entry.name === 'first-contentful-paint');
    channel.postMessage(JSON.stringify({
      status, text: document.body ? document.body.innerText : '', now: performance.now(),
      page: [
        ['page started', 1],
        ['html received', navigation ? navigation.responseEnd : 0],
        ['script run (DOMContentLoaded)', navigation ? navigation.domContentLoadedEventEnd : 0],
        ['first paint', paint ? paint.startTime : 0],
        ...performance.getEntriesByType('mark').filter((entry) => entry.name.startsWith('tovrel:'))
          .map((entry) => [entry.name.slice(7), entry.startTime]),
      ],
    }));
  };
  const observer = new MutationObserver(() => {
    const element = document.querySelector('[data-smoke-status]');
    const status = element && element.getAttribute('data-smoke-status');
    if (status !== 'answered' && status !== 'failed') return;
    observer.disconnect();
    requestAnimationFrame(() => setTimeout(() => send(status), 0));
  });
  observer.observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-smoke-status'] });
})();)JS";

// Testing aid: runs in the page before the interface, takes the queues once the page has loaded and
// again at every link event, and keeps what it heard for the host to write out. It goes first so
// that its takes are answered before any the interface makes.
constexpr std::string_view link_probe_script = R"JS((() => {
  const host = window.__TOVREL_HOST__;
  if (!host) return;
  const probe = { launch: null, events: [] };
  window.__TOVREL_LINK_PROBE__ = probe;
  const take = (command) => host.invoke(command).catch((error) => ({ error: String(error) }));
  Promise.all([take('take_pending_sso_results'), take('take_pending_launcher_handoffs'), take('plugin:deep-link|get_current')])
    .then(([sso, handoffs, links]) => { probe.launch = { sso, handoffs, links }; });
  const record = (event, command) => host.listen(event, (payload) => {
    const entry = { event, payload };
    probe.events.push(entry);
    if (command) take(command).then((taken) => { entry.taken = taken; });
  });
  record('sso-result', 'take_pending_sso_results');
  record('launcher-handoff', 'take_pending_launcher_handoffs');
  record('deep-link://new-url');
})();)JS";

class GtkHost final : public HostApp {
 public:
  GtkHost(AppContext context, CommandRegistry& registry, GtkHostHooks hooks, GtkHostOptions options)
      : context_(std::move(context)), registry_(registry), hooks_(std::move(hooks)), options_(std::move(options)), workers_(4) {}

  int run();

  void emit(const std::string& event, const Json& payload) override {
    std::string script = "window.__TOVREL_HOST__&&window.__TOVREL_HOST__.__emit(" + Json(event).dump() + "," +
                         payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
    on_main([this, script = std::move(script)] { run_script(script); });
  }

  void on_main(std::function<void()> task) override {
    auto* boxed = new std::function<void()>(std::move(task));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  void present_main_window() override {
    if (!window_) return;
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_deiconify(window_);
    gtk_window_present(window_);
  }

 private:
  static void on_command_line_thunk(GApplication*, GApplicationCommandLine* cmdline, gpointer self);
  int on_command_line(GApplicationCommandLine* cmdline);
  Result<void> create_window();
  void add_window_commands();
  void run_script(const std::string& script);
  void handle_bridge_message(const std::string& text);
  void settle(long long id, const CommandReply& reply);
  void serve(WebKitURISchemeRequest* request);
  void start_smoke_probe(WebKitUserContentManager* content);
  void apply_webview_language(const std::string& tag);
  double elapsed_ms() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - context_.started_at).count();
  }
  void mark(std::string step) { startup_marks_.emplace_back(std::move(step), elapsed_ms()); }
  void start_link_probe();

  AppContext context_;
  CommandRegistry& registry_;
  GtkHostHooks hooks_;
  GtkHostOptions options_;
  WorkerPool workers_;
  GtkApplication* app_ = nullptr;
  GtkWindow* window_ = nullptr;
  WebKitWebView* webview_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;  // owned by the view
  std::filesystem::path language_file_;
  std::string webview_language_;
  std::vector<std::pair<std::string, double>> startup_marks_;  // for the smoke test's start-up breakdown
  bool started_ = false;
  int exit_status_ = 0;
  std::string link_probe_written_;
};

void GtkHost::run_script(const std::string& script) {
  if (!webview_) return;
  webkit_web_view_evaluate_javascript(webview_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkHost::settle(long long id, const CommandReply& reply) {
  const OrderedJson value = reply.ok ? reply.value : OrderedJson(reply.error);
  run_script("window.__TOVREL_HOST__&&window.__TOVREL_HOST__.__settle(" + std::to_string(id) + "," +
             (reply.ok ? "true" : "false") + "," + value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace) + ");");
}

void GtkHost::handle_bridge_message(const std::string& text) {
  // Pages from other origins (a sign-on provider shown in the webview, say) must not reach the commands.
  if (origin_of(webkit_web_view_get_uri(webview_)) != context_.trusted_origin) {
    std::cerr << "[host] bridge message from an untrusted page ignored\n";
    return;
  }
  Json message;
  try {
    message = Json::parse(text);
  } catch (const std::exception&) {
    return;
  }
  if (!message.is_object() || !message.contains("id") || !message["id"].is_number_integer() || !message.contains("command") ||
      !message["command"].is_string())
    return;
  const long long id = message["id"].get<long long>();
  std::string name = message["command"].get<std::string>();
  Json args = message.contains("args") ? message["args"] : Json::object();
  if (registry_.thread_of(name) == CommandThread::main) {
    settle(id, registry_.run_parsed(name, args));
    return;
  }
  workers_.post([this, id, name = std::move(name), args = std::move(args)] {
    CommandReply reply = registry_.run_parsed(name, args);
    on_main([this, id, reply = std::move(reply)] { settle(id, reply); });
  });
}

void GtkHost::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (origin_of(uri) != config::app_origin) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = serve_asset(context_.assets, path ? path : "/");
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, asset.error().message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const auto size = static_cast<gint64>(asset->body.size());
  auto* body = new std::string(std::move(asset->body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_content_type(response, asset->mime_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void GtkHost::add_window_commands() {
  auto on_window = [this](std::function<Json(GtkWindow*)> action) {
    return Command{{}, [this, action](const Json&) {
                     if (!window_) return CommandReply::failure("window main not found");
                     return CommandReply::success(action(window_));
                   },
                   CommandThread::main};
  };
  registry_.add("plugin:window|show", on_window([](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); return Json(); }));
  registry_.add("plugin:window|unminimize", on_window([](GtkWindow* w) { gtk_window_deiconify(w); return Json(); }));
  registry_.add("plugin:window|set_focus", on_window([](GtkWindow* w) { gtk_window_present(w); return Json(); }));
  registry_.add("plugin:window|minimize", on_window([](GtkWindow* w) { gtk_window_iconify(w); return Json(); }));
  registry_.add("plugin:window|close", on_window([](GtkWindow* w) { gtk_window_close(w); return Json(); }));
  registry_.add("plugin:window|is_focused", on_window([](GtkWindow* w) { return Json(bool(gtk_window_is_active(w))); }));
  registry_.add("plugin:window|is_maximized", on_window([](GtkWindow* w) { return Json(bool(gtk_window_is_maximized(w))); }));
  registry_.add("plugin:window|toggle_maximize", on_window([](GtkWindow* w) {
                  gtk_window_is_maximized(w) ? gtk_window_unmaximize(w) : gtk_window_maximize(w);
                  return Json();
                }));
  registry_.add("plugin:window|scale_factor", on_window([](GtkWindow* w) { return Json(gtk_widget_get_scale_factor(GTK_WIDGET(w))); }));
  registry_.add("plugin:window|title", on_window([](GtkWindow* w) { const char* t = gtk_window_get_title(w); return Json(t ? t : ""); }));
  registry_.add("plugin:window|inner_size", on_window([](GtkWindow* w) {
                  int width = 0, height = 0;
                  gtk_window_get_size(w, &width, &height);
                  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
                  return Json{{"width", width * scale}, {"height", height * scale}};
                }));
  registry_.add("plugin:window|set_title",
                Command{[](const Json& args) -> Result<void> {
                          if (!args.contains("value") || !args["value"].is_string())
                            return make_error("invalid", invalid_argument_text("plugin:window|set_title", "value", "a string"));
                          return {};
                        },
                        [this](const Json& args) {
                          if (!window_) return CommandReply::failure("window main not found");
                          gtk_window_set_title(window_, args["value"].get<std::string>().c_str());
                          return CommandReply::success();
                        },
                        CommandThread::main});
  // The bridge script reports every change of the page's <html lang>; the answer says whether the
  // webview's language changed, so the page rebuilds the date fields already on screen.
  registry_.add("set_interface_language",
                Command{[](const Json& args) -> Result<void> {
                          if (!args.contains("language") || !args["language"].is_string() ||
                              !normalize_language_tag(args["language"].get_ref<const std::string&>()))
                            return make_error("invalid", invalid_argument_text("set_interface_language", "language", "a language tag"));
                          return {};
                        },
                        [this](const Json& args) {
                          if (!webview_) return CommandReply::failure("window main not found");
                          const std::string tag = *normalize_language_tag(args["language"].get_ref<const std::string&>());
                          if (tag == webview_language_) return CommandReply::success(false);
                          apply_webview_language(tag);
                          if (auto written = write_interface_language(language_file_, tag); !written)
                            std::cerr << "[host] cannot remember the interface language: " << written.error().message << "\n";
                          return CommandReply::success(true);
                        },
                        CommandThread::main});
  registry_.add("plugin:opener|open_url",
                Command{[](const Json& args) -> Result<void> {
                          if (!args.contains("url") || !args["url"].is_string())
                            return make_error("invalid", invalid_argument_text("plugin:opener|open_url", "url", "a string"));
                          if (!is_external_address(args["url"].get_ref<const std::string&>()))
                            return make_error("invalid", "only http, https, mailto and tel addresses are opened");
                          return {};
                        },
                        [](const Json& args) {
                          GError* error = nullptr;
                          if (!g_app_info_launch_default_for_uri(args["url"].get<std::string>().c_str(), nullptr, &error)) {
                            std::string text = error ? error->message : "cannot open the address";
                            if (error) g_error_free(error);
                            return CommandReply::failure(text);
                          }
                          return CommandReply::success();
                        },
                        CommandThread::main});
}

void GtkHost::apply_webview_language(const std::string& tag) {
  webview_language_ = tag;
  const char* languages[] = {webview_language_.c_str(), nullptr};
  webkit_web_context_set_preferred_languages(web_context_, languages);
}

Result<void> GtkHost::create_window() {
  std::optional<std::string> test_script;
  if (options_.test_script_file) {
    std::ifstream in(*options_.test_script_file);
    if (!in.is_open()) return make_error("io", "cannot read the test script " + *options_.test_script_file);
    test_script.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Local storage (preferences, login history) must survive a restart, so the webview keeps its data
  // in the user's data folder rather than an ephemeral session.
  const std::filesystem::path data_dir = std::filesystem::path(g_get_user_data_dir()) / "tovrel-finance" / "webview";
  const std::filesystem::path cache_dir = std::filesystem::path(g_get_user_cache_dir()) / "tovrel-finance" / "webview";
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitMemoryPressureSettings* pressure = web_memory_pressure_settings();
  WebKitWebContext* web_context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager,
                                                                  "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  g_object_unref(data_manager);
  web_context_ = web_context;

  // Date and month fields, navigator.language and Accept-Language follow the webview's language; the
  // page's lang attribute does not change them. Start in the language of the last run.
  language_file_ = std::filesystem::path(g_get_user_data_dir()) / "tovrel-finance" / "interface-language";
  apply_webview_language(read_interface_language(language_file_));

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(config::asset_scheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(config::asset_scheme).c_str());
  webkit_web_context_register_uri_scheme(
      web_context, std::string(config::asset_scheme).c_str(),
      [](WebKitURISchemeRequest* request, gpointer self) { static_cast<GtkHost*>(self)->serve(request); }, this, nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script = webkit_user_script_new(std::string(bridge_script).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  if (options_.smoke_probe_file) start_smoke_probe(content);
  if (test_script) {
    WebKitUserScript* test = webkit_user_script_new(test_script->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, test);
    webkit_user_script_unref(test);
  }
  if (options_.link_probe_file) {
    WebKitUserScript* probe = webkit_user_script_new(std::string(link_probe_script).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, probe);
    webkit_user_script_unref(probe);
  }
  g_signal_connect(content, "script-message-received::tovrelHost",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
                     JSCValue* value = webkit_javascript_result_get_js_value(result);
                     if (!jsc_value_is_string(value)) return;
                     char* text = jsc_value_to_string(value);
                     static_cast<GtkHost*>(self)->handle_bridge_message(text ? text : "");
                     g_free(text);
                   }),
                   this);
  webkit_user_content_manager_register_script_message_handler(content, "tovrelHost");

  webview_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content, nullptr));
  g_object_unref(web_context);
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(webview_);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, !config::dev_server_url.empty());

  install_print_handler(webview_, PrintOptions{options_.print_to_pdf});
  if (options_.smoke_probe_file)
    g_signal_connect(webview_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                       if (event == WEBKIT_LOAD_COMMITTED) static_cast<GtkHost*>(self)->mark("navigation committed");
                     }),
                     this);

  // Links meant for a new window leave the webview: addresses the system can open go there, others are dropped.
  g_signal_connect(webview_, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                     if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
                     auto* host = static_cast<GtkHost*>(self);
                     auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                     const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                     // The sign-on's last page sends the window to the program's own link; the
                     // window never loads it, the interface takes it in.
                     if (uri && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && host->hooks_.on_page_link) {
                       const char* current = webkit_web_view_get_uri(view);
                       const bool shown = current && std::string_view(current).starts_with(host->context_.trusted_origin + "/");
                       const auto outcome = host->hooks_.on_page_link(*host, uri, shown);
                       if (outcome != deep_link::PageLinkOutcome::not_ours) {
                         webkit_policy_decision_ignore(decision);
                         if (outcome == deep_link::PageLinkOutcome::reload_interface)
                           host->on_main([host] {
                             if (host->webview_) webkit_web_view_load_uri(host->webview_, host->context_.start_url.c_str());
                           });
                         return TRUE;
                       }
                     }
                     // The upgrade prompt sends the page to the launcher's address: only that one
                     // address of the scheme goes to the system, and the page itself stays.
                     if (uri && deep_link::is_launcher_scheme(uri)) {
                       if (deep_link::is_launcher_upgrade_address(uri)) g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
                       webkit_policy_decision_ignore(decision);
                       return TRUE;
                     }
                     if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
                     if (uri && is_external_address(uri)) g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
                     webkit_policy_decision_ignore(decision);
                     return TRUE;
                   }),
                   this);

  window_ = GTK_WINDOW(gtk_application_window_new(app_));
  gtk_widget_set_name(GTK_WIDGET(window_), std::string(config::window_label).c_str());
  gtk_window_set_title(window_, std::string(config::window_title).c_str());
  gtk_window_set_default_size(window_, config::initial_width, config::initial_height);
  GdkGeometry geometry{};
  geometry.min_width = config::min_width;
  geometry.min_height = config::min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(webview_));
  gtk_widget_show(GTK_WIDGET(webview_));
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* host = static_cast<GtkHost*>(self);
                     host->window_ = nullptr;
                     host->webview_ = nullptr;
                   }),
                   this);
  return {};
}

void GtkHost::start_smoke_probe(WebKitUserContentManager* content) {
  // The page tells the host the moment the start page shows what the bridge answered (after that
  // frame is drawn), with its own timings; the host adds its steps, all as milliseconds since the
  // process started, and writes one record for the desktop smoke test.
  WebKitUserScript* probe = webkit_user_script_new(std::string(smoke_probe_script).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, probe);
  webkit_user_script_unref(probe);
  g_signal_connect(content, "script-message-received::tovrelSmoke",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
                     auto* host = static_cast<GtkHost*>(self);
                     if (!host->options_.smoke_probe_file) return;
                     const double now = host->elapsed_ms();
                     char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
                     Json seen = Json::parse(text ? text : "{}", nullptr, false);
                     g_free(text);
                     if (!seen.is_object() || !seen["status"].is_string() || !seen["now"].is_number()) return;
                     // Page times count from the page's own origin; shift them onto the process clock.
                     const double offset = now - seen["now"].get<double>();
                     Json steps = Json::array();
                     for (const auto& [name, at] : host->startup_marks_) steps.push_back({{"step", name}, {"ms", std::lround(at)}});
                     for (const auto& mark : seen["page"]) {
                       if (mark.is_array() && mark.size() == 2 && mark[1].is_number() && mark[1].get<double>() > 0)
                         steps.push_back({{"step", mark[0]}, {"ms", std::lround(mark[1].get<double>() + offset)}});
                     }
                     steps.push_back({{"step", "page reported"}, {"ms", std::lround(now)}});
                     seen["steps"] = std::move(steps);
                     seen["elapsedMs"] = std::lround(now);
                     // Wall-clock time of the report, so the test can count from the moment it launched us.
                     seen["wallMs"] = std::llround(double(g_get_real_time()) / 1000.0);
                     seen["mainWallMs"] = std::llround(double(g_get_real_time()) / 1000.0 - now);
                     seen.erase("page");
                     seen.erase("now");
                     std::ofstream(*host->options_.smoke_probe_file) << seen.dump() << "\n";
                     host->options_.smoke_probe_file.reset();
                   }),
                   this);
  webkit_user_content_manager_register_script_message_handler(content, "tovrelSmoke");
}

void GtkHost::start_link_probe() {
  // Writes the page's record whenever it changes, through a rename so a reader never sees half a file.
  g_timeout_add(100, +[](gpointer self) -> gboolean {
    auto* host = static_cast<GtkHost*>(self);
    if (!host->webview_) return G_SOURCE_REMOVE;
    webkit_web_view_evaluate_javascript(
        host->webview_, "JSON.stringify(window.__TOVREL_LINK_PROBE__ || null)", -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer self) {
          auto* host = static_cast<GtkHost*>(self);
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          if (!value) return;
          char* raw = jsc_value_to_string(value);
          std::string text = raw ? raw : "null";
          g_free(raw);
          g_object_unref(value);
          const Json seen = Json::parse(text, nullptr, false);
          if (!seen.is_object() || seen["launch"].is_null() || text == host->link_probe_written_) return;
          const std::string file = *host->options_.link_probe_file;
          std::ofstream(file + ".tmp") << text << "\n";
          std::error_code error;
          std::filesystem::rename(file + ".tmp", file, error);
          if (!error) host->link_probe_written_ = std::move(text);
        },
        host);
    return G_SOURCE_CONTINUE;
  }, this);
}

int GtkHost::on_command_line(GApplicationCommandLine* cmdline) {
  if (g_application_command_line_get_is_remote(cmdline)) {
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(cmdline, &argc);
    std::vector<std::string> args(argv, argv + argc);
    g_strfreev(argv);
    if (hooks_.on_second_launch) hooks_.on_second_launch(*this, std::move(args));
    else present_main_window();
    return 0;
  }
  if (started_) return 0;
  started_ = true;
  mark("toolkit ready");
  g_application_hold(G_APPLICATION(app_));  // released once the window exists; the window keeps the app alive
  if (auto created = create_window(); !created) {
    std::cerr << "[host] cannot create the window: " << created.error().message << "\n";
    exit_status_ = 1;
    g_application_release(G_APPLICATION(app_));
    return exit_status_;
  }
  if (hooks_.add_app_commands) hooks_.add_app_commands(*this, registry_);
  add_window_commands();
  webkit_web_view_load_uri(webview_, context_.start_url.c_str());
  mark("load requested");
  if (options_.link_probe_file) start_link_probe();

  if (hooks_.install_window) {
    if (auto installed = hooks_.install_window(*this, window_); !installed) {
      std::cerr << "[host] setup failed: " << installed.error().message << "\n";
      exit_status_ = 1;
      gtk_widget_destroy(GTK_WIDGET(window_));
      g_application_release(G_APPLICATION(app_));
      return exit_status_;
    }
  } else {
    gtk_widget_show(GTK_WIDGET(window_));
  }
  mark("window shown");
  if (hooks_.after_window) hooks_.after_window(*this);
  g_application_release(G_APPLICATION(app_));
  return 0;
}

void GtkHost::on_command_line_thunk(GApplication*, GApplicationCommandLine* cmdline, gpointer self) {
  static_cast<GtkHost*>(self)->on_command_line(cmdline);
}

// The first GPU render node, or the name the first would have. A machine without a GPU gets a name that
// is not there: WebKit's own probe would have found none either, and the web process opens the node
// only for GPU buffers, which the shared-memory path never asks for.
std::string first_render_node() {
  std::string first;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string path = entry.path().string();
    if (entry.path().filename().string().rfind("renderD", 0) == 0 && (first.empty() || path < first)) first = path;
  }
  return first.empty() ? "/dev/dri/renderD128" : first;
}

// With the DMA-BUF renderer off, the web process hands each frame over in shared memory and the window
// only copies it with cairo: the window's process has no use for OpenGL. Still, GTK opens GLX to choose
// its visuals and WebKit opens an EGL display to learn the GPU's render node, and each loads the
// system's GL driver (with Mesa, LLVM too): about 24 MiB (PSS), and the page's load was asked for
// 40-70 ms later, measured. Neither happens now, unless the user turned the DMA-BUF renderer back on
// or set these variables themselves.
void leave_opengl_to_the_web_process() {
  const char* dmabuf_off = g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER");
  if (!dmabuf_off || std::string_view(dmabuf_off) == "0") return;
  g_setenv("GDK_GL", "disable", FALSE);
  g_setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", first_render_node().c_str(), FALSE);
}

int GtkHost::run() {
  // The DMA-BUF renderer draws nothing on machines without a usable GPU (virtual machines, Xvfb),
  // leaving a white window; the shared-memory path works everywhere. A user's own setting still wins.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  leave_opengl_to_the_web_process();
  // Single instance needs the session bus; without one (a bare CI shell) the program still runs, alone.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  GApplicationFlags flags = G_APPLICATION_HANDLES_COMMAND_LINE;
  if (!bus) {
    std::cerr << "[host] no session bus: single-instance hand-over is off\n";
    flags = GApplicationFlags(flags | G_APPLICATION_NON_UNIQUE);
  } else {
    g_object_unref(bus);
  }
  app_ = gtk_application_new(std::string(config::identifier).c_str(), flags);
  g_set_application_name(std::string(config::product_name).c_str());
  g_signal_connect(app_, "command-line", G_CALLBACK(+[](GApplication* app, GApplicationCommandLine* cmdline, gpointer self) -> int {
                     on_command_line_thunk(app, cmdline, self);
                     return 0;
                   }),
                   this);
  std::vector<char*> argv;
  for (auto& arg : context_.launch_args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int status = g_application_run(G_APPLICATION(app_), int(argv.size() - 1), argv.data());
  g_object_unref(app_);
  return exit_status_ ? exit_status_ : status;
}

}  // namespace

int run_gtk_host(AppContext context, CommandRegistry& registry, GtkHostHooks hooks, GtkHostOptions options) {
  GtkHost host(std::move(context), registry, std::move(hooks), std::move(options));
  return host.run();
}

}  // namespace tovrel::host
