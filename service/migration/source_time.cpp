/*
 * Turns timestamps from other systems into UTC milliseconds. SourceZone::load reads a compiled
 * zone file from the system's zoneinfo folder into parallel vectors of transition instants and
 * offsets, which offset_at and to_utc then search. read_source_time parses the accepted date
 * forms, applying an explicit suffix offset directly and otherwise the zone. parse_source_time
 * then confines the result to four-digit years, and format_utc_iso renders milliseconds back as an
 * ISO UTC string.
 */
#include "migration/source_time.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cctype>
#include <fstream>
#include <iterator>

#include "date.h"
#include "errors.h"
#include "i18n.h"

namespace tovrel::migration {

namespace {

// Reads a big-endian integer of the given byte count, where 4-byte values are sign-extended, so
// the bytes FF FF FF FF give -1. The caller must first make sure the bytes lie within data.
std::int64_t read_be(const std::string& data, std::size_t at, std::size_t bytes) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(data[at + i]);
  if (bytes == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return static_cast<std::int64_t>(v);
}

Error unknown_zone(std::string_view name) {
  return invalid(tr("未知的时区：" + std::string(name.substr(0, 64)) + "（请填写如 Asia/Shanghai 的 IANA 时区名）",
                    "Unknown time zone: " + std::string(name.substr(0, 64)) + " (give an IANA name such as Asia/Shanghai)"));
}

Error bad_time(std::string_view text) {
  return invalid(tr("无法识别的日期时间：" + std::string(text.substr(0, 40)),
                    "Unrecognised date and time: " + std::string(text.substr(0, 40))));
}

}  // namespace

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  return days_since_epoch(Date{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)});
}

Result<SourceZone> SourceZone::load(std::string_view name) {
  // Only names shaped like the database's own, so a name can never walk out of its folder.
  if (name.empty() || name.size() > 64 || name.front() == '/' || name.find("..") != std::string_view::npos ||
      !std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == '+';
      }))
    return unknown_zone(name);
  std::ifstream in("/usr/share/zoneinfo/" + std::string(name), std::ios::binary);
  if (!in) return unknown_zone(name);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file under 44 bytes cannot hold a header, and a file over 1 MiB is refused before any
  // parsing.
  if (data.size() < 44 || data.compare(0, 4, "TZif") != 0 || data.size() > (1u << 20)) return unknown_zone(name);

  // The version 1 block (32-bit times) comes first; from version 2 a 64-bit block follows it.
  auto counts = [&](std::size_t at) {
    std::array<std::int64_t, 6> c{};
    for (int i = 0; i < 6; ++i) c[i] = read_be(data, at + 20 + 4 * i, 4);
    return c;  // isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt
  };
  std::size_t header = 0;
  std::size_t time_bytes = 4;
  auto c = counts(0);
  // For version 2 and later, skips the whole version 1 data block, whose size follows from its six
  // counts. It then rereads the counts from the second header and uses 8-byte times.
  if (data[4] >= '2') {
    // Each v1 transition takes 4 time bytes plus a 1-byte type index, each type 6 bytes, each leap
    // record 8, and each indicator 1.
    const std::size_t v1 = 44 + c[3] * 4 + c[3] + c[4] * 6 + c[5] + c[2] * 8 + c[1] + c[0];
    if (v1 + 44 > data.size()) return unknown_zone(name);
    header = v1;
    time_bytes = 8;
    c = counts(header);
  }
  const auto [isut, isstd, leap, timecnt, typecnt, charcnt] = c;
  std::size_t at = header + 44;
  // Bounds are checked only for the parts read below: times, indices and type records. A zone with
  // no types is refused, because type 0 supplies the initial offset.
  if (typecnt <= 0 || at + timecnt * time_bytes + timecnt + typecnt * 6 > data.size()) return unknown_zone(name);
  SourceZone zone;
  zone.name_ = std::string(name);
  std::vector<std::int64_t> times(timecnt);
  for (std::int64_t i = 0; i < timecnt; ++i) times[i] = read_be(data, at + i * time_bytes, time_bytes);
  at += timecnt * time_bytes;
  std::vector<int> index(timecnt);
  for (std::int64_t i = 0; i < timecnt; ++i) index[i] = static_cast<unsigned char>(data[at + i]);
  at += timecnt;
  std::vector<std::int32_t> type_offsets(typecnt);
  // Of each 6-byte type record, only its first 4 bytes are read, as the UT offset in seconds.
  for (std::int64_t i = 0; i < typecnt; ++i) type_offsets[i] = static_cast<std::int32_t>(read_be(data, at + i * 6, 4));
  zone.initial_offset_ = type_offsets[0];
  for (std::int64_t i = 0; i < timecnt; ++i) {
    // A transition that names a type beyond typecnt rejects the whole file.
    if (index[i] >= typecnt) return unknown_zone(name);
    zone.transitions_.push_back(times[i]);
    zone.offsets_.push_back(type_offsets[index[i]]);
  }
  (void)isut; (void)isstd; (void)leap; (void)charcnt;
  return zone;
}

std::int64_t SourceZone::offset_at(std::int64_t utc) const {
  const auto it = std::upper_bound(transitions_.begin(), transitions_.end(), utc);
  // upper_bound finds the first transition after utc, so a transition at exactly utc is already in
  // force. For example, with transitions {100, 200}, utc 200 uses offsets_[1], and utc 50 uses the
  // initial offset.
  if (it == transitions_.begin()) return initial_offset_;
  return offsets_[static_cast<std::size_t>(it - transitions_.begin()) - 1];
}

std::int64_t SourceZone::to_utc(std::int64_t local) const {
  // Guesses the offset at local, then rechecks it at the instant that guess gives. Subtracting the
  // larger of the two picks the earlier UTC instant for an ambiguous wall time. For example, in a
  // fixed +8h zone, local 08:00 gives first = second = 28800 and UTC 00:00.
  const std::int64_t first = offset_at(local - offset_at(local));
  const std::int64_t second = offset_at(local - first);
  return local - std::max(first, second);
}

namespace {

Result<std::int64_t> read_source_time(std::string_view text, const SourceZone& zone) {
  std::string_view s = text;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  std::size_t i = 0;
  // digits and take share the cursor i, and each advances it only on success.
  auto digits = [&](std::size_t n, int& out) {
    if (i + n > s.size()) return false;
    out = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if (!std::isdigit(static_cast<unsigned char>(s[i + k]))) return false;
      out = out * 10 + (s[i + k] - '0');
    }
    i += n;
    return true;
  };
  auto take = [&](char c) {
    if (i < s.size() && s[i] == c) { ++i; return true; }
    return false;
  };
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  // Dots at positions 2 and 5 select the day.month.year form. Otherwise the fifth character must
  // be '-' or '/', and both separators must match it.
  if (s.size() >= 10 && s[2] == '.' && s[5] == '.') {
    if (!digits(2, d) || !take('.') || !digits(2, mo) || !take('.') || !digits(4, y)) return bad_time(text);
  } else {
    char sep = s.size() > 4 ? s[4] : '-';
    if (sep != '-' && sep != '/') return bad_time(text);
    if (!digits(4, y) || !take(sep) || !digits(2, mo) || !take(sep) || !digits(2, d)) return bad_time(text);
  }
  // Re-renders the fields as YYYY-MM-DD so that Date::parse refuses days that do not exist, such
  // as 2026-02-30.
  char ymd[11];
  std::snprintf(ymd, sizeof ymd, "%04d-%02d-%02d", y, mo, d);
  if (!Date::parse(ymd)) return bad_time(text);
  bool has_time = false;
  // A time part needs 'T' or a space followed by a digit. So in "2026-01-05 UTC" the suffix
  // remains, and it is refused below because there is no time.
  if (i < s.size() && (s[i] == 'T' || s[i] == ' ') && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
    ++i;
    if (!digits(2, h) || !take(':') || !digits(2, mi)) return bad_time(text);
    if (take(':') && !digits(2, se)) return bad_time(text);
    // Up to nine fraction digits are consumed and dropped, so the result keeps whole seconds. A
    // tenth digit is left behind to fail the suffix check.
    if (take('.')) {
      int frac = 0;
      std::size_t n = 0;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && n < 9) { ++i; ++n; }
      if (n == 0) return bad_time(text);
      (void)frac;
    }
    if (h > 23 || mi > 59 || se > 59) return bad_time(text);
    has_time = true;
  }
  const std::int64_t local = days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se;
  std::string_view rest = s.substr(i);
  // With no suffix, the wall time is read in the source zone.
  if (rest.empty()) return zone.to_utc(local) * 1000;
  if (!has_time) return bad_time(text);
  if (rest == "Z" || rest == " UTC" || rest == " GMT") return local * 1000;
  // The offset is written as +hh:mm (6 characters) or +hhmm (5), and i is moved to just past the
  // sign. For example, 10:20:30+01:00 gives an offset of 3600, so UTC is 09:20:30.
  if (rest.size() == 6 || rest.size() == 5) {
    if (rest[0] != '+' && rest[0] != '-') return bad_time(text);
    i = s.size() - rest.size() + 1;
    int oh = 0, om = 0;
    if (!digits(2, oh)) return bad_time(text);
    if (rest.size() == 6 && !take(':')) return bad_time(text);
    if (!digits(2, om) || oh > 14 || om > 59) return bad_time(text);
    const std::int64_t offset = (oh * 3600 + om * 60) * (rest[0] == '-' ? -1 : 1);
    return (local - offset) * 1000;
  }
  return bad_time(text);
}

}  // namespace

Result<std::int64_t> parse_source_time(std::string_view text, const SourceZone& zone) {
  auto ms = read_source_time(text, zone);
  if (!ms) return ms;
  // Every instant is stored and shown as a four-digit year: 9999-12-31 23:59 in a zone west of UTC
  // is already in year 10000 and would come back as garbage.
  constexpr std::int64_t kFirst = -2'208'988'800'000;  // 1900-01-01T00:00:00Z
  constexpr std::int64_t kEnd = 253'402'300'800'000;   // 10000-01-01T00:00:00Z
  if (*ms < kFirst || *ms >= kEnd)
    return invalid(tr("日期时间超出 1900-01-01 至 9999-12-31（UTC）的范围：" + std::string(text.substr(0, 40)),
                      "The date and time is outside 1900-01-01 to 9999-12-31 (UTC): " + std::string(text.substr(0, 40))));
  return ms;
}

std::string format_utc_iso(std::int64_t ms) {
  // Floors to whole seconds and days so that instants before 1970 land on the right day. For
  // example, ms = -1 gives secs -1, then days -1 and rem 86399, which formats as
  // 1969-12-31T23:59:59Z.
  std::int64_t secs = ms / 1000;
  if (ms % 1000 < 0) --secs;
  std::int64_t days = secs / 86400, rem = secs % 86400;
  if (rem < 0) { rem += 86400; --days; }
  const Date date = date_at_days(days);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02lld:%02lld:%02lldZ", date.year, date.month, date.day,
                static_cast<long long>(rem / 3600), static_cast<long long>(rem / 60 % 60), static_cast<long long>(rem % 60));
  return buf;
}

}  // namespace tovrel::migration
