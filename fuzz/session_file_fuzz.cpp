// The session file is written by every desktop program of the user, some of them not ours, so its
// reader meets whatever another writer left behind: it must refuse or read, and what it reads must
// come back unchanged through the writer's own form.
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"
#include "session/store.h"

using namespace tovrel::session;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto session = parse(text);
  if (!session) {
    FUZZ_REQUIRE(!session.error().message.empty(), "a refused file says why");
    return 0;
  }
  auto written = serialize(*session);
  FUZZ_REQUIRE(written.ok(), "a session that was read can be written");
  auto again = parse(*written);
  FUZZ_REQUIRE(again.ok(), "the written form reads back");
  FUZZ_REQUIRE(*again == *session, "the written form reads back to the same session");
  auto rewritten = serialize(*again);
  FUZZ_REQUIRE(rewritten.ok() && *rewritten == *written, "writing is stable");
  return 0;
}
