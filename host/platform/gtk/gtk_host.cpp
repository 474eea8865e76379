#include "host/platform/gtk/gtk_host.h"

#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>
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
#include "host/deep_link/handoff_channel.h"
#include "host/deep_link/launcher_link.h"
#include "host/locale/interface_language.h"
#include "host/page/bridge_guard.h"
#include "host/page/content_policy.h"
#include "host/page/navigation_policy.h"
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

// The webview keeps local storage, caches and cookies here: other users have no business reading them.
// Only the program's own folders are made private; the user's data and cache homes are left as they are.
void make_private_folders(const std::filesystem::path& home, const std::filesystem::path& own) {
  std::error_code error;
  std::filesystem::create_directories(home, error);
  std::filesystem::path path = home;
  for (const auto& part : own.lexically_relative(home)) {
    path /= part;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      std::cerr << "[host] cannot create " << path.string() << ": " << std::strerror(errno) << "\n";
      return;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077) != 0)
      (void)::chmod(path.c_str(), 0700);
  }
}

// Release builds keep only what edits text; following, saving or reloading belongs to the program.
bool is_text_editing_item(WebKitContextMenuItem* item) {
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
      return true;
    default:
      return webkit_context_menu_item_is_separator(item);
  }
}

void keep_text_editing_items(WebKitContextMenu* menu) {
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* it = items; it; it = it->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
    if (!is_text_editing_item(item)) webkit_context_menu_remove(menu, item);
  }
  g_list_free(items);
  // Separators left at either end or side by side separate nothing.
  for (bool changed = true; changed;) {
    changed = false;
    GList* now = webkit_context_menu_get_items(menu);
    WebKitContextMenuItem* previous = nullptr;
    for (GList* it = now; it; it = it->next) {
      auto* item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
      const bool separator = webkit_context_menu_item_is_separator(item);
      if (separator && (!previous || !it->next || webkit_context_menu_item_is_separator(previous))) {
        webkit_context_menu_remove(menu, item);
        changed = true;
        break;
      }
      previous = item;
    }
  }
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
    on_main([this, script = std::move(script)] { run_script_in_interface(script); });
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

  void confirm_handoff(const std::string& ticket, std::function<void()> on_confirmed) override;

 private:
  static void on_command_line_thunk(GApplication*, GApplicationCommandLine* cmdline, gpointer self);
  int on_command_line(GApplicationCommandLine* cmdline);
  Result<void> create_window();
  void add_window_commands();
  void run_script(const std::string& script);
  // Answers and events carry tokens and tickets: they go to the program's own page only, never to
  // whatever the window shows meanwhile (the sign-on provider's page).
  void run_script_in_interface(const std::string& script);
  bool shows_interface() const;
  void handle_bridge_message(const std::string& text);
  void note_refused_message(const std::string& why);
  gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void ask_for_download_destination(WebKitDownload* download, const char* suggested_name);
  void show_next_handoff_offer();
  void read_handoff_input(GApplicationCommandLine* cmdline);
  void settle(long long id, const CommandReply& reply);
  void serve(WebKitURISchemeRequest* request);
  void start_smoke_probe(WebKitUserContentManager* content);
  void apply_webview_language(const std::string& tag);
  double elapsed_ms() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - context_.started_at).count();
  }
  void mark(std::string step) { startup_marks_.emplace_back(std::move(step), elapsed_ms()); }
  void start_link_probe();
  void start_test_report(WebKitUserContentManager* content);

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
  std::string bridge_secret_;  // this launch's; only the injected bridge script knows it too
  RefusalLog refusals_;
  bool in_sign_on_ = false;
  NavigationPlaces places_;
  std::deque<std::pair<std::string, std::function<void()>>> handoff_offers_;  // tickets waiting for the user
  GtkWidget* handoff_dialog_ = nullptr;
};

void GtkHost::run_script(const std::string& script) {
  if (!webview_) return;
  webkit_web_view_evaluate_javascript(webview_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool GtkHost::shows_interface() const {
  const char* current = webview_ ? webkit_web_view_get_uri(webview_) : nullptr;
  return current && std::string_view(current).starts_with(context_.trusted_origin + "/");
}

void GtkHost::run_script_in_interface(const std::string& script) {
  if (shows_interface()) run_script(script);
}

void GtkHost::settle(long long id, const CommandReply& reply) {
  const OrderedJson value = reply.ok ? reply.value : OrderedJson(reply.error);
  run_script_in_interface("window.__TOVREL_HOST__&&window.__TOVREL_HOST__.__settle(" + std::to_string(id) + "," +
             (reply.ok ? "true" : "false") + "," + value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace) + ");");
}

void GtkHost::note_refused_message(const std::string& why) {
  if (refusals_.note()) {
    std::cerr << "[host] bridge message refused: " << why << " (more are counted, not logged)\n";
    g_timeout_add_seconds(10, +[](gpointer self) -> gboolean {
      auto* host = static_cast<GtkHost*>(self);
      if (auto summary = host->refusals_.summary(std::chrono::seconds(10))) std::cerr << "[host] " << *summary << "\n";
      return G_SOURCE_CONTINUE;
    }, this);
  }
}

void GtkHost::handle_bridge_message(const std::string& text) {
  // The handler is reachable from every frame; the secret proves the message came from the bridge
  // script, which is injected into the program's own top frame only.
  auto call = parse_bridge_message(text, bridge_secret_);
  if (!call) return note_refused_message(call.error().message);
  if (!shows_interface()) return note_refused_message("the window does not show the program's own page");
  if (registry_.thread_of(call->command) == CommandThread::main) {
    settle(call->id, registry_.run_parsed(call->command, call->args));
    return;
  }
  workers_.post([this, id = call->id, name = std::move(call->command), args = std::move(call->args)] {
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
  soup_message_headers_append(headers, "Content-Security-Policy",
                              content_security_policy(config::app_origin, config::finance_service_origin).c_str());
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
                          if (!is_openable_address(args["url"].get_ref<const std::string&>()))
                            return make_error("invalid", "only http, https, tel and plain mailto addresses are opened");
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

gboolean GtkHost::decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = raw ? raw : "";
  // The sign-on's last page sends the window to the program's own link; the window never loads it,
  // the interface takes it in.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && hooks_.on_page_link) {
    const auto outcome = hooks_.on_page_link(*this, uri, shows_interface());
    if (outcome != deep_link::PageLinkOutcome::not_ours) {
      webkit_policy_decision_ignore(decision);
      if (outcome == deep_link::PageLinkOutcome::reload_interface)
        on_main([this] {
          in_sign_on_ = false;
          if (webview_) webkit_web_view_load_uri(webview_, context_.start_url.c_str());
        });
      return TRUE;
    }
  }
  // The upgrade prompt sends the page to the launcher's address: only that one address of the scheme
  // goes to the system, and the page itself stays.
  if (deep_link::is_launcher_scheme(uri)) {
    if (deep_link::is_launcher_upgrade_address(uri)) g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // A new window (a "_blank" link the bridge script did not catch, window.open, a middle click) never
  // opens inside the program: the system opens what it may, the rest is dropped.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    if (is_openable_address(uri)) g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  switch (decide_navigation(uri, places_, in_sign_on_)) {
    case NavigationVerdict::load:
      return FALSE;
    case NavigationVerdict::open_in_system:
      g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr);
      break;
    case NavigationVerdict::drop:
      // The scheme says enough; the rest of an address may carry what is nobody's business in a log.
      std::cerr << "[host] navigation to a " << uri.substr(0, std::min(uri.find(':'), std::size_t(16))) << ": address dropped\n";
      break;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void GtkHost::ask_for_download_destination(WebKitDownload* download, const char* suggested_name) {
  const bool chinese = webview_language_.rfind("zh", 0) == 0;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(chinese ? "保存文件" : "Save File", window_, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                  chinese ? "取消" : "_Cancel", GTK_RESPONSE_CANCEL,
                                                  chinese ? "保存" : "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) gtk_file_chooser_set_current_folder(chooser, folder);
  // Only the name: a suggested name with folders in it must not choose where the file goes.
  gchar* name = g_path_get_basename(suggested_name && *suggested_name ? suggested_name : "download");
  gtk_file_chooser_set_current_name(chooser, name);
  g_free(name);
  g_object_ref(download);
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
                     auto* download = WEBKIT_DOWNLOAD(data);
                     gchar* uri = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(dialog)) : nullptr;
                     if (uri) {
                       webkit_download_set_allow_overwrite(download, TRUE);  // the dialog already asked
                       webkit_download_set_destination(download, uri);
                       g_free(uri);
                     } else {
                       webkit_download_cancel(download);
                     }
                     g_object_unref(download);
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                   }),
                   download);
  gtk_widget_show(dialog);
}

void GtkHost::confirm_handoff(const std::string& ticket, std::function<void()> on_confirmed) {
  for (const auto& [waiting, _] : handoff_offers_)
    if (waiting == ticket) return;
  handoff_offers_.emplace_back(ticket, std::move(on_confirmed));
  if (!handoff_dialog_) show_next_handoff_offer();
}

void GtkHost::show_next_handoff_offer() {
  if (handoff_offers_.empty() || !window_) return;
  const bool chinese = webview_language_.rfind("zh", 0) == 0;
  handoff_dialog_ = gtk_message_dialog_new(
      window_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
      chinese ? "用收到的启动器登录凭据登录吗？" : "Sign in with the launcher hand-off that arrived?");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(handoff_dialog_), "%s",
      chinese ? "它来自一个链接或命令行参数，任何网页或程序都能发出这样的链接。只有刚从启动器打开本程序时才选择“登录”。"
              : "It came by a link or a command-line argument, which any web page or program can send. Choose Sign In only "
                "if you have just opened this program from the launcher.");
  gtk_dialog_add_buttons(GTK_DIALOG(handoff_dialog_), chinese ? "取消(_C)" : "_Cancel", GTK_RESPONSE_CANCEL,
                         chinese ? "登录(_L)" : "Sign _In", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(handoff_dialog_), GTK_RESPONSE_CANCEL);
  gtk_window_set_title(GTK_WINDOW(handoff_dialog_), chinese ? "启动器登录" : "Launcher sign-in");
  g_signal_connect(handoff_dialog_, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer self) {
                     auto* host = static_cast<GtkHost*>(self);
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                     host->handoff_dialog_ = nullptr;
                     if (host->handoff_offers_.empty()) return;
                     auto offer = std::move(host->handoff_offers_.front());
                     host->handoff_offers_.pop_front();
                     if (response == GTK_RESPONSE_ACCEPT) offer.second();
                     host->show_next_handoff_offer();
                   }),
                   this);
  gtk_widget_show(handoff_dialog_);
}

void GtkHost::read_handoff_input(GApplicationCommandLine* cmdline) {
  // The second launch waits until its command line is released, so the launcher learns when the
  // ticket has been read; the read is asynchronous and bounded, so the window never waits on it.
  GInputStream* input = g_application_command_line_get_stdin(cmdline);
  if (!input) {
    std::cerr << "[host] a second launch asked to read a hand-off from its input, which did not arrive\n";
    return;
  }
  struct Read {
    GtkHost* host;
    GApplicationCommandLine* cmdline;
    GInputStream* input;
    std::string text;
    char buffer[deep_link::kHandoffInputLimit + 1];
  };
  auto* read = new Read{this, G_APPLICATION_COMMAND_LINE(g_object_ref(cmdline)), input, {}, {}};
  struct Step {
    static void next(Read* read) {
      g_input_stream_read_async(read->input, read->buffer, sizeof read->buffer, G_PRIORITY_DEFAULT, nullptr, &Step::done, read);
    }
    static void done(GObject*, GAsyncResult* result, gpointer data) {
      auto* read = static_cast<Read*>(data);
      const gssize n = g_input_stream_read_finish(read->input, result, nullptr);
      if (n > 0 && read->text.size() + std::size_t(n) <= deep_link::kHandoffInputLimit) {
        read->text.append(read->buffer, std::size_t(n));
        return next(read);
      }
      if (n == 0) {
        if (auto ticket = deep_link::ticket_from_standard_input(read->text); ticket && read->host->hooks_.on_handoff_input)
          read->host->hooks_.on_handoff_input(*read->host, *ticket);
        else std::cerr << "[host] the hand-off input of a second launch held no ticket\n";
      } else {
        std::cerr << "[host] the hand-off input of a second launch could not be read\n";
      }
      g_object_unref(read->input);
      g_object_unref(read->cmdline);
      delete read;
    }
  };
  Step::next(read);
}

Result<void> GtkHost::create_window() {
  std::optional<std::string> test_script;
  if (options_.test_script_file) {
    std::ifstream in(*options_.test_script_file);
    if (!in.is_open()) return make_error("io", "cannot read the test script " + *options_.test_script_file);
    test_script.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  places_ = {context_.trusted_origin, std::string(config::finance_service_origin)};
  try {
    bridge_secret_ = make_bridge_secret();
  } catch (const std::exception& e) {
    return make_error("io", std::string("cannot make the bridge secret: ") + e.what());
  }
  // Local storage (preferences, login history) must survive a restart, so the webview keeps its data
  // in the user's data folder rather than an ephemeral session.
  const std::filesystem::path data_home(g_get_user_data_dir()), cache_home(g_get_user_cache_dir());
  const std::filesystem::path data_dir = data_home / "tovrel-finance" / "webview";
  const std::filesystem::path cache_dir = cache_home / "tovrel-finance" / "webview";
  make_private_folders(data_home, data_dir);
  make_private_folders(cache_home, cache_dir);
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
  // Without a question, a download would land in the Downloads folder under a name the page chose.
  g_signal_connect(web_context, "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer self) {
                     g_signal_connect(download, "decide-destination",
                                      G_CALLBACK(+[](WebKitDownload* download, gchar* suggested, gpointer self) -> gboolean {
                                        static_cast<GtkHost*>(self)->ask_for_download_destination(download, suggested);
                                        return TRUE;
                                      }),
                                      self);
                   }),
                   this);

  // The bridge goes into the program's own top frame only: not into frames, and not into the
  // sign-on provider's pages the window shows during a sign-on.
  const std::string own_pages = bridge_page_pattern(context_.trusted_origin);
  const char* const own_pages_only[] = {own_pages.c_str(), nullptr};
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script = webkit_user_script_new(bridge_script_with_secret(bridge_secret_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages_only, nullptr);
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
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages_only, nullptr);
    webkit_user_content_manager_add_script(content, probe);
    webkit_user_script_unref(probe);
  }
  if (options_.test_report_file) start_test_report(content);
  g_signal_connect(content, "script-message-received::tovrelHost",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
                     auto* host = static_cast<GtkHost*>(self);
                     JSCValue* value = webkit_javascript_result_get_js_value(result);
                     if (!jsc_value_is_string(value)) return host->note_refused_message("not a text message");
                     char* text = jsc_value_to_string(value);
                     host->handle_bridge_message(text ? text : "");
                     g_free(text);
                   }),
                   this);
  webkit_user_content_manager_register_script_message_handler(content, "tovrelHost");

  webview_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content, nullptr));
  g_object_unref(web_context);
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(webview_);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  // Scripts reach the clipboard only through the user's own copy and paste (and the gesture-bound
  // clipboard API), never by themselves: what another program copied is none of the page's business.
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  const bool development = !config::dev_server_url.empty();
  webkit_settings_set_enable_developer_extras(settings, development);

  install_print_handler(webview_, PrintOptions{options_.print_to_pdf});
  if (options_.smoke_probe_file)
    g_signal_connect(webview_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                       if (event == WEBKIT_LOAD_COMMITTED) static_cast<GtkHost*>(self)->mark("navigation committed");
                     }),
                     this);
  if (!development)
    g_signal_connect(webview_, "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) -> gboolean {
                       keep_text_editing_items(menu);
                       return webkit_context_menu_get_n_items(menu) == 0;  // TRUE: nothing to show
                     }),
                     nullptr);
  g_signal_connect(webview_, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                     return static_cast<GtkHost*>(self)->decide_policy(decision, type);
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

void GtkHost::start_test_report(WebKitUserContentManager* content) {
  // Testing aid: the test script reports what the page shows, one line per message, to a file. The
  // page's content policy would refuse a request to a listener of the test's own.
  g_signal_connect(content, "script-message-received::tovrelTest",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
                     auto* host = static_cast<GtkHost*>(self);
                     char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
                     std::ofstream(*host->options_.test_report_file, std::ios::app) << (text ? text : "") << "\n";
                     g_free(text);
                   }),
                   this);
  webkit_user_content_manager_register_script_message_handler(content, "tovrelTest");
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
    for (std::size_t i = 1; i < args.size(); ++i)
      if (args[i] == deep_link::kHandoffStdinFlag) {
        read_handoff_input(cmdline);
        break;
      }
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
  for (std::size_t i = 1; i < context_.launch_args.size(); ++i)
    if (context_.launch_args[i] == deep_link::kHandoffStdinFlag) {
      read_handoff_input(cmdline);
      break;
    }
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
