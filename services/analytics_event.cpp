/*
 * Looks up an event's parameters by key and writes them as JSON text.
 */
#include "services/analytics_event.h"

#include <cstdio>

namespace rf {

// A matching key that holds text is passed over and the search goes on.
std::optional<std::int64_t> AnalyticsEvent::Int(const std::string& key) const {
  for (const auto& [k, v] : params)
    if (k == key) {
      if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    }
  return std::nullopt;
}

// Stops at the first matching key, giving null if it holds a number. The pointer is into the event
// itself.
const std::string* AnalyticsEvent::Text(const std::string& key) const {
  for (const auto& [k, v] : params)
    if (k == key) return std::get_if<std::string>(&v);
  return nullptr;
}

std::string JsonQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and wrongly count as
    // control characters.
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string ParamsJson(const AnalyticsEvent& event) {
  std::string out = "{";
  bool first = true;
  for (const auto& [k, v] : event.params) {
    if (!first) out += ',';
    first = false;
    out += JsonQuoted(k);
    out += ':';
    if (const auto* i = std::get_if<std::int64_t>(&v))
      out += std::to_string(*i);
    else
      out += JsonQuoted(std::get<std::string>(v));
  }
  out += '}';
  return out;
}

}  // namespace rf
