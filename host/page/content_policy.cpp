#include "host/page/content_policy.h"

namespace tovrel::host {

std::string content_security_policy(std::string_view app_origin, std::string_view service_origin) {
  const std::string self = "'self' " + std::string(app_origin);
  const std::string service = service_origin.empty() ? std::string() : " " + std::string(service_origin);
  // Styles may also be inline: the toast, dialog and scroll-lock libraries bundled in the program add
  // <style> elements at run time, and a style cannot run code. Scripts get no such allowance.
  // Images: the program's own, small ones the build inlined as data: URLs, pictures chosen for upload
  // (blob:) and avatars the service serves.
  return "default-src 'none'; script-src " + self + "; style-src " + self + " 'unsafe-inline'; img-src " + self + " data: blob:" + service +
         "; font-src " + self + " data:; connect-src " + self + service + "; media-src " + self +
         "; manifest-src " + self + "; worker-src " + self +
         "; frame-src 'none'; child-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";
}

}  // namespace tovrel::host
