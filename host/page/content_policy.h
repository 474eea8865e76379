#pragma once
// The content policy every page of the embedded interface is served with. The interface is all in
// the executable: scripts and style sheets come from it alone, so an injected, evaluated or remote
// script never runs and nothing can be framed, posted or based elsewhere. Requests go to the program
// and the service.
#include <string>
#include <string_view>

namespace tovrel::host {

/** The Content-Security-Policy header value; `service_origin` is where the interface's requests go. */
std::string content_security_policy(std::string_view app_origin, std::string_view service_origin);

}  // namespace tovrel::host
