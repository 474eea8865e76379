#include "tests/http/route_sweep.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <algorithm>
#include <sstream>

#include "tests/http/service_fixture.h"

namespace tovrel::testing::sweep {

std::vector<Route> listed_routes(const std::string& service_stdout) {
  std::vector<Route> routes;
  std::istringstream lines(service_stdout);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("route ")) continue;
    std::istringstream fields(line.substr(6));
    Route r;
    std::string access;
    fields >> r.method >> access >> r.max_body_bytes >> r.path;
    r.event_stream = access.ends_with(",stream");
    r.access = access.substr(0, access.find(','));
    for (std::size_t at = r.path.find('{'); at != std::string::npos; at = r.path.find('{', at + 1))
      r.params.push_back(r.path.substr(at + 1, r.path.find('}', at) - at - 1));
    routes.push_back(std::move(r));
  }
  return routes;
}

Listing run_list_routes(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
  Listing listing;
  int out[2];
  if (::pipe(out) != 0) return listing;
  const pid_t pid = ::fork();
  if (pid < 0) return listing;
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    // A service that ignored the flag's promise would make its default data folder under this HOME.
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::setenv("HOME", cwd.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    std::vector<std::string> argv_text{service_binary(), "--list-routes"};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // Bounded: a listing that goes on to serve never closes its output.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{out[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const auto n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    listing.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  // Its output closes as it exits; give it until the deadline to be gone.
  int status = 0;
  pid_t ended = 0;
  while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (ended != pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return listing;
  }
  if (WIFEXITED(status)) listing.exit_code = WEXITSTATUS(status);
  return listing;
}

std::string fill(const Route& route, const std::map<std::string, std::string>& values, const std::string& fallback) {
  std::string out;
  const std::string& p = route.path;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] != '{') {
      out += p[i];
      continue;
    }
    const auto close = p.find('}', i);
    const auto name = p.substr(i + 1, close - i - 1);
    const auto value = values.find(name);
    out += url_encode(value != values.end() ? value->second : fallback);
    i = close;
  }
  return out;
}

Sender::Sender(const std::string& base_url) : client_(base_url) {
  client_.set_connection_timeout(5, 0);
  client_.set_read_timeout(15, 0);
  client_.set_keep_alive(true);
  client_.set_tcp_nodelay(true);
}

Sent Sender::send(const std::string& method, const std::string& path_and_query, const httplib::Headers& headers,
                  const std::string& body, const std::string& content_type) {
  ++sent_;
  httplib::Request req;
  req.method = method;
  req.path = "/api/v1/" + path_and_query;
  req.headers = headers;
  if (method != "GET") {
    req.body = body;
    req.set_header("Content-Type", content_type);
  }
  Sent out;
  auto r = client_.send(req);
  if (!r) return out;
  out.status = r->status;
  out.body = r->body;
  out.content_type = r->get_header_value("Content-Type");
  out.json = nlohmann::json::parse(r->body, nullptr, false);
  return out;
}

void expect_sound(const Sent& answer, const std::string& what) {
  if (answer.status == 0) return ADD_FAILURE() << what << ": no answer";
  EXPECT_LT(answer.status, 500) << what << ": " << answer.body.substr(0, 300);
  if (answer.status >= 400) {
    const auto title = answer.body.find("<title>");
    const bool page_says_why = answer.content_type.starts_with("text/html") && title != std::string::npos &&
                               answer.body.compare(title + 7, 8, "</title>") != 0;
    const bool has_message = page_says_why || answer.json.is_object() && answer.json.contains("message") &&
                             answer.json["message"].is_string() && !answer.json["message"].get<std::string>().empty();
    EXPECT_TRUE(has_message) << what << ": refused " << answer.status << " without a message: "
                             << answer.body.substr(0, 300);
  }
}

namespace {

bool is_id_key(const std::string& key) {
  return key == "id" || (key.size() > 2 && key.ends_with("Id") && key != "orgId" && key != "enterpriseId");
}

void walk(const nlohmann::json& value, const std::string& path, Harvest& into, int depth) {
  if (depth > 12) return;
  if (value.is_array()) {
    for (const auto& item : value) walk(item, path, into, depth + 1);
    return;
  }
  if (!value.is_object()) return;
  auto& records = into.records_by_path[path];
  if (records.size() < 8) records.push_back(value);
  for (const auto& [key, item] : value.items()) {
    if (is_id_key(key)) {
      std::int64_t id = 0;
      if (item.is_number_integer()) id = item.get<std::int64_t>();
      else if (item.is_string() && !item.get<std::string>().empty() &&
               std::all_of(item.get_ref<const std::string&>().begin(), item.get_ref<const std::string&>().end(),
                           [](unsigned char c) { return std::isdigit(c); }) &&
               item.get<std::string>().size() < 15)
        id = std::stoll(item.get<std::string>());
      if (id > 0) {
        into.ids_by_path[path].insert(id);
        into.id_keys.insert(key);
      }
    }
    walk(item, path, into, depth + 1);
  }
}

std::size_t shared_segments(const std::string& a, const std::string& b) {
  std::size_t shared = 0, i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) {
    if (a[i] == '/') ++shared;
    ++i;
  }
  return shared;
}

template <class Map>
std::vector<std::string> nearest_paths(const Map& by_path, const std::string& path) {
  std::vector<std::pair<std::size_t, std::string>> ranked;
  for (const auto& [listed, values] : by_path)
    if (!values.empty()) ranked.emplace_back(shared_segments(listed, path), listed);
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  std::vector<std::string> out;
  for (const auto& [score, listed] : ranked)
    if (score == ranked.front().first) out.push_back(listed);
  return out;
}

}  // namespace

void harvest(const nlohmann::json& answer, const std::string& path, Harvest& into) { walk(answer, path, into, 0); }

std::set<std::int64_t> Harvest::all_ids() const {
  std::set<std::int64_t> all;
  for (const auto& [path, ids] : ids_by_path) all.insert(ids.begin(), ids.end());
  return all;
}

std::vector<std::int64_t> Harvest::ids_near(const std::string& path, std::size_t most) const {
  std::vector<std::int64_t> out;
  for (const auto& listed : nearest_paths(ids_by_path, path))
    for (auto id : ids_by_path.at(listed))
      if (out.size() < most && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  return out;
}

std::vector<nlohmann::json> Harvest::records_near(const std::string& path, std::size_t most) const {
  std::vector<nlohmann::json> out;
  for (const auto& listed : nearest_paths(records_by_path, path))
    for (const auto& record : records_by_path.at(listed))
      if (out.size() < most) out.push_back(record);
  return out;
}

std::string raw_exchange(int port, const std::string& head, std::size_t total_bytes, std::size_t chunk_bytes,
                         int wait_ms, std::size_t& bytes_sent, std::string* answer_out) {
  bytes_sent = 0;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return ::close(fd), "";
  ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  std::string answer;
  auto try_read = [&](int wait) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, wait) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) answer.append(buffer, n);
    return n > 0;
  };
  if (chunk_bytes > 0) {
    const std::string payload(chunk_bytes, ' ');
    char size_line[32];
    std::snprintf(size_line, sizeof size_line, "%zx\r\n", payload.size());
    const std::string chunk = size_line + payload + "\r\n";
    while (bytes_sent < total_bytes && answer.empty()) {
      if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) break;  // the service closed it
      bytes_sent += payload.size();
      try_read(0);
    }
    if (bytes_sent >= total_bytes) ::send(fd, "0\r\n\r\n", 5, MSG_NOSIGNAL);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  // The whole answer: status line, headers and a body of the declared length.
  auto complete = [&] {
    const auto end = answer.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    std::string lower = answer.substr(0, end);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto length = lower.find("content-length:");
    if (length == std::string::npos) return true;
    return answer.size() >= end + 4 + std::stoul(lower.substr(length + 15));
  };
  while (!complete() && std::chrono::steady_clock::now() < deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!try_read(static_cast<int>(std::max<std::int64_t>(1, left.count())))) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 0) > 0) break;  // closed
    }
  }
  ::close(fd);
  if (answer_out) *answer_out = answer;
  return answer.substr(0, answer.find("\r\n"));
}

}  // namespace tovrel::testing::sweep
