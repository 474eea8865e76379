#pragma once
// Printing from the page: window.print() reaches the system print dialog, where the user picks a
// printer or "Print to File" (PDF). The choices made there are kept for the next print of the run.
#include <optional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace tovrel::host {

struct PrintOptions {
  // Testing aid: print straight to PDF files in this folder (print-1.pdf, print-2.pdf, ...) without a
  // dialog (see main.cpp, --print-to-pdf=).
  std::optional<std::string> pdf_folder;
};

/** Takes over the view's print signal for as long as the view lives. */
void install_print_handler(WebKitWebView* view, PrintOptions options);

}  // namespace tovrel::host
