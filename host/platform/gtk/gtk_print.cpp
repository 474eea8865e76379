/*
 * Installs a handler on a webview's print signal that either prints straight to numbered PDF files
 * in a folder with no dialog, or runs the system print dialog and keeps the settings and page
 * setup the user last accepted to offer them again. One heap-allocated PrintState per installed
 * handler holds the options, the file counter and the kept objects. It is freed by the signal's
 * destroy notify when the handler is disconnected. on_print returns TRUE on every path, so
 * WebKit's default printing never runs as well.
 */
#include "host/platform/gtk/gtk_print.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <iostream>

namespace tovrel::host {
namespace {

// Holds one reference to each kept GObject, dropped here or when a newer choice replaces it.
struct PrintState {
  PrintOptions options;
  int printed = 0;
  GtkPrintSettings* last_settings = nullptr;  // what the user chose last time, offered again
  GtkPageSetup* last_page_setup = nullptr;
  ~PrintState() {
    if (last_settings) g_object_unref(last_settings);
    if (last_page_setup) g_object_unref(last_page_setup);
  }
};

// Builds fresh settings aimed at GTK's file printer. If the path cannot become a URI, this logs
// the problem and returns without printing, so that request writes no file.
void print_to_file(WebKitPrintOperation* operation, const std::string& path) {
  GtkPrintSettings* settings = gtk_print_settings_new();
  // GTK's file printer, which writes PDF when asked for that format; its name is translated.
  gtk_print_settings_set_printer(settings, g_dgettext("gtk30", "Print to File"));
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  GError* error = nullptr;
  // g_filename_to_uri accepts only absolute paths, so a relative pdf_folder fails here.
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (!uri) {
    std::cerr << "[print] cannot print to " << path << ": " << (error ? error->message : "bad path") << "\n";
    if (error) g_error_free(error);
    g_object_unref(settings);
    return;
  }
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  // Prints with the settings just set and shows no dialog.
  webkit_print_operation_print(operation);
}

gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer data) {
  auto* state = static_cast<PrintState*>(data);
  // Connected for both branches so that any failed operation is logged; the callback needs no user
  // data.
  g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer) {
                     std::cerr << "[print] failed: " << (error ? error->message : "unknown error") << "\n";
                   }),
                   nullptr);
  if (state->options.pdf_folder) {
    // The counter is pre-incremented, so the first file is print-1.pdf; for folder "/tmp/out", the
    // third print goes to "/tmp/out/print-3.pdf". The counter advances even if that print then
    // fails.
    const std::string path = *state->options.pdf_folder + "/print-" + std::to_string(++state->printed) + ".pdf";
    // The path is duplicated because the local string is gone by the time "finished" fires; the
    // destroy notify frees the copy when the handler goes.
    g_signal_connect_data(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer path) {
                            std::cerr << "[print] wrote " << static_cast<const char*>(path) << "\n";
                          }),
                          g_strdup(path.c_str()), [](gpointer path, GClosure*) { g_free(path); }, GConnectFlags(0));
    print_to_file(operation, path);
    return TRUE;
  }
  // Re-applies the choices from the last accepted dialog so the user starts from them.
  if (state->last_settings) webkit_print_operation_set_print_settings(operation, state->last_settings);
  if (state->last_page_setup) webkit_print_operation_set_page_setup(operation, state->last_page_setup);
  // The dialog gets a parent only if the view sits inside a real toplevel window; otherwise it
  // opens without one.
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  const auto response =
      webkit_print_operation_run_dialog(operation, gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
  // Only an accepted dialog replaces the kept choices; a cancelled one leaves the previous ones in
  // place.
  if (response == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
    if (state->last_settings) g_object_unref(state->last_settings);
    if (state->last_page_setup) g_object_unref(state->last_page_setup);
    // Takes its own references so the choices outlive this operation.
    state->last_settings = GTK_PRINT_SETTINGS(g_object_ref(webkit_print_operation_get_print_settings(operation)));
    state->last_page_setup = GTK_PAGE_SETUP(g_object_ref(webkit_print_operation_get_page_setup(operation)));
  }
  return TRUE;
}

}  // namespace

void install_print_handler(WebKitWebView* view, PrintOptions options) {
  auto* state = new PrintState{std::move(options)};
  g_signal_connect_data(view, "print", G_CALLBACK(on_print), state,
                        [](gpointer data, GClosure*) { delete static_cast<PrintState*>(data); }, GConnectFlags(0));
}

}  // namespace tovrel::host
