#include "game/core/save_data.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>

namespace orv {

// ---------------------------------------------------------------------------------------------
// LocalDateTime

LocalDateTime LocalDateTime::Now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::chrono::local_seconds LocalDateTime::ToLocalSeconds() const {
  using namespace std::chrono;
  const local_days date{year_month_day{std::chrono::year{year},
                                       std::chrono::month{static_cast<unsigned>(month)},
                                       std::chrono::day{static_cast<unsigned>(day)}}};
  return date + hours{hour} + minutes{minute} + seconds{second};
}

LocalDateTime LocalDateTime::FromLocalSeconds(std::chrono::local_seconds t) {
  using namespace std::chrono;
  const local_days date = floor<days>(t);
  const year_month_day ymd{date};
  const hh_mm_ss<seconds> time{t - date};
  return {static_cast<int>(ymd.year()),      static_cast<int>(unsigned(ymd.month())),
          static_cast<int>(unsigned(ymd.day())), static_cast<int>(time.hours().count()),
          static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count())};
}

std::string LocalDateTime::ToString() const {
  char buf[48];
  int n = std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", month, day, year, hour,
                        minute, second);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::optional<LocalDateTime> LocalDateTime::Parse(std::string_view text) {
  // MM/dd/yyyy HH:mm:ss
  static constexpr std::string_view kShape = "00/00/0000 00:00:00";
  if (text.size() != kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  auto num = [&](std::size_t at, std::size_t len) {
    int v = 0;
    for (std::size_t i = at; i < at + len; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  LocalDateTime t{num(6, 4), num(0, 2), num(3, 2), num(11, 2), num(14, 2), num(17, 2)};
  const std::chrono::year_month_day ymd{std::chrono::year{t.year},
                                        std::chrono::month{static_cast<unsigned>(t.month)},
                                        std::chrono::day{static_cast<unsigned>(t.day)}};
  if (t.year < 1 || !ymd.ok() || t.hour > 23 || t.minute > 59 || t.second > 59) {
    return std::nullopt;
  }
  return t;
}

// ---------------------------------------------------------------------------------------------
// Writing. The text is built by hand: the member order is fixed and floats need the record's own
// form (up to 15 significant digits, ".0" when neither a point nor an exponent shows).

namespace {

using Json = nlohmann::json;

struct JsonWriter {
  std::string& out;

  void Key(std::string_view name) {
    out += '"';
    out += name;
    out += "\":";
  }

  void Write(int v) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
  }

  void Write(float f) {
    double d = f;
    // JSON has no NaN or infinity; a record that cannot be read back would cost the player
    // everything, so clamp instead.
    if (std::isnan(d)) d = 0;
    if (std::isinf(d)) d = d > 0 ? FLT_MAX : -FLT_MAX;
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
    const std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    out += text;
    if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
  }

  void Write(const std::string& s) {
    // Invalid UTF-8 (a name typed on some odd keyboard) becomes U+FFFD rather than a record the
    // reader rejects.
    out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
  }

  void Write(const LocalDateTime& t) {
    out += '"';
    out += t.ToString();
    out += '"';
  }

  void Write(const DamageSet& d) {
    out += "{\"rate\":";
    Write(d.rate);
    out += ",\"damage\":";
    Write(d.damage);
    out += '}';
  }

  template <class T>
  void WriteRecord(const T& record) {
    out += '{';
    bool first = true;
    T::ForEachField(record, [&](std::string_view name, const auto& field) {
      if (!first) out += ',';
      first = false;
      Key(name);
      Write(field);
    });
    out += '}';
  }

  template <class T>
  void Write(const std::optional<T>& entry) {
    if (entry) {
      WriteRecord(*entry);
    } else {
      out += "null";
    }
  }

  template <class Range>
  void WriteArray(const Range& range) {
    out += '[';
    bool first = true;
    for (const auto& v : range) {
      if (!first) out += ',';
      first = false;
      Write(v);
    }
    out += ']';
  }
  template <class T, std::size_t N>
  void Write(const std::array<T, N>& a) {
    WriteArray(a);
  }
  void Write(const std::vector<int>& v) { WriteArray(v); }
};

// ---------------------------------------------------------------------------------------------
// Reading. Each Read returns false when the value has the wrong type for the field.

struct JsonReader {
  std::string& why;

  bool Read(const Json& j, int& out) {
    if (j.is_number_integer()) {
      const auto v = j.get<std::int64_t>();
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
      out = static_cast<int>(v);
      return true;
    }
    if (j.is_number_unsigned()) {
      const auto v = j.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
      out = static_cast<int>(v);
      return true;
    }
    if (j.is_number_float()) {  // 3.0 is still 3; 3.5 is not an int
      const double v = j.get<double>();
      if (v != std::floor(v) || v < std::numeric_limits<int>::min() ||
          v > std::numeric_limits<int>::max()) {
        return false;
      }
      out = static_cast<int>(v);
      return true;
    }
    return false;
  }

  bool Read(const Json& j, float& out) {
    if (!j.is_number()) return false;
    out = static_cast<float>(j.get<double>());
    return true;
  }

  bool Read(const Json& j, std::string& out) {
    if (j.is_null()) {  // a missing text
      out.clear();
      return true;
    }
    if (!j.is_string()) return false;
    out = j.get_ref<const std::string&>();
    return true;
  }

  bool Read(const Json& j, LocalDateTime& out) {
    if (!j.is_string()) return false;
    auto t = LocalDateTime::Parse(j.get_ref<const std::string&>());
    if (!t) return false;
    out = *t;
    return true;
  }

  bool Read(const Json& j, DamageSet& out) {
    if (!j.is_object()) return false;
    return Member(j, "rate", out.rate) && Member(j, "damage", out.damage);
  }

  template <class T>
  bool Read(const Json& j, std::optional<T>& out) {
    if (j.is_null()) {
      out.reset();
      return true;
    }
    if (!j.is_object()) return false;
    T record;
    bool ok = true;
    T::ForEachField(record, [&](std::string_view name, auto& field) {
      ok = ok && Member(j, name, field);
    });
    if (ok) out = record;
    return ok;
  }

  // A fixed-length list keeps its length: a shorter stored array leaves the tail at its defaults,
  // entries past the end are dropped.
  template <class T, std::size_t N>
  bool Read(const Json& j, std::array<T, N>& out) {
    if (!j.is_array()) return false;
    const std::size_t n = std::min(j.size(), N);
    for (std::size_t i = 0; i < n; ++i) {
      if (!Read(j[i], out[i])) return false;
    }
    return true;
  }

  bool Read(const Json& j, std::vector<int>& out) {
    if (!j.is_array()) return false;
    out.assign(j.size(), 0);
    for (std::size_t i = 0; i < j.size(); ++i) {
      if (!Read(j[i], out[i])) return false;
    }
    return true;
  }

  // A member that is absent keeps the field's default.
  template <class T>
  bool Member(const Json& object, std::string_view name, T& field) {
    auto it = object.find(name);
    if (it == object.end()) return true;
    if (Read(*it, field)) return true;
    why = why.empty() ? "\"" + std::string(name) + "\" has the wrong type"
                      : std::string(name) + ": " + why;
    return false;
  }
};

}  // namespace

std::string SaveData::ToJson() const {
  std::string out;
  out.reserve(40 * 1024);
  JsonWriter w{out};
  w.WriteRecord(*this);
  return out;
}

bool SaveData::FromJson(std::string_view text, std::string& why) {
  Json doc;
  try {
    doc = Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    why = e.what();
    return false;
  }
  if (!doc.is_object()) {
    why = "not a JSON object";
    return false;
  }
  why.clear();
  JsonReader r{why};
  bool ok = true;
  ForEachField(*this, [&](std::string_view name, auto& field) {
    ok = ok && r.Member(doc, name, field);
  });
  return ok;
}

}  // namespace orv
