#pragma once
// The errors a caller is meant to read, one constructor each, so that a code is never misspelt:
// the router answers invalid 400, not_found 404, conflict 409, too_large 413 (http/reply.h).
// Messages are in the request's language (i18n.h).
#include <string>

#include "common/result.h"

namespace tovrel {

inline Error invalid(std::string message) { return make_error("invalid", std::move(message)); }
inline Error not_found(std::string message) { return make_error("not_found", std::move(message)); }
inline Error conflict(std::string message) { return make_error("conflict", std::move(message)); }
inline Error too_large(std::string message) { return make_error("too_large", std::move(message)); }

}  // namespace tovrel
