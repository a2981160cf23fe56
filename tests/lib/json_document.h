// A JSON document read back for the tests of the JSON report: a small
// parser of the whole grammar (RFC 8259), strict, so that a stray comma, a
// raw control byte, a NaN or a key given twice fails the test that reads
// it; numbers are read by strtod, so that they compare as the very doubles
// that were written.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Holds a JSON value as a tree of nodes, in which `kind` says which of the other fields has
// meaning, and builds that tree by recursive descent. parse_json gives Reader::value an empty
// node; value chooses by the next character, fills the node in place and calls itself for items
// and members. The reading methods share the position `at` and one error message, and a false
// return passes straight up to parse_json. A wrong lookup in the finished tree records a test
// failure and yields a null node instead of throwing, so chained lookups carry on.
struct Json {
  enum Kind { NUL, BOOLEAN, NUMBER, STRING, ARRAY, OBJECT };
  Kind kind = NUL;
  bool boolean = false;
  double number = 0.0;
  std::string text;
  std::vector<Json> items;                            // an array's
  std::vector<std::pair<std::string, Json>> members;  // an object's, in order

  bool is_null() const { return kind == NUL; }

  // Unlike operator[], this fails no test: a value that is not an object has no members and gives
  // false.
  bool has(const std::string& key) const {
    for (const auto& m : members) {
      if (m.first == key) return true;
    }
    return false;
  }

  // A member; a missing one (or a value that is not an object) fails the
  // test and reads as null.
  const Json& operator[](const std::string& key) const {
    for (const auto& m : members) {
      if (m.first == key) return m.second;
    }
    ADD_FAILURE() << "no member \"" << key << "\""
                  << (kind == OBJECT ? "" : " (not an object)");
    return null_value();
  }

  const Json& operator[](std::size_t i) const {
    if (kind == ARRAY && i < items.size()) return items[i];
    ADD_FAILURE() << "no item " << i;
    return null_value();
  }

  // A number, NaN for null; any other value fails the test.
  double num() const {
    if (kind == NUMBER) return number;
    if (kind != NUL) ADD_FAILURE() << "not a number or null";
    // Wrong kinds get here too, after failing the test; NaN equals nothing, so a later equality
    // check cannot pass by chance.
    return NAN;
  }

  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    for (const auto& m : members) out.push_back(m.first);
    return out;
  }

  // The lookups return references, so the null they fall back on must outlive the call; one static
  // node serves them all.
  static const Json& null_value() {
    static const Json none;
    return none;
  }
};

namespace json_detail {

struct Reader {
  const std::string& s;
  std::size_t at = 0;
  std::string error;

  // Keeps only the first message, which is the most precise: when hex4 fails on a low surrogate,
  // its caller's "a lone surrogate" does not replace it. The constant false lets callers write
  // `return fail(...)`.
  bool fail(const std::string& what) {
    if (error.empty()) error = what + " at byte " + std::to_string(at);
    return false;
  }
  void space() {
    while (at < s.size() &&
           (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r'))
      ++at;
  }
  // Does not look past the word: in "nullx" the x is left for the caller, which accepts only a
  // separator, a closing bracket or the end there.
  bool literal(const char* word) {
    const std::string w(word);
    if (s.compare(at, w.size(), w) != 0) return fail("not a value");
    at += w.size();
    return true;
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  bool digits() {
    if (at >= s.size() || !digit(s[at])) return fail("a digit expected");
    while (at < s.size() && digit(s[at])) ++at;
    return true;
  }

  // Expects `at` to be on a '-' or a digit. After a leading 0 no more digits are taken, so "01"
  // reads as 0 and the 1 left over makes the caller fail.
  bool number(Json& out) {
    const std::size_t start = at;
    if (s[at] == '-') ++at;
    if (at < s.size() && s[at] == '0') {
      ++at;
    } else if (!digits()) {
      return false;
    }
    if (at < s.size() && s[at] == '.') {
      ++at;
      if (!digits()) return false;
    }
    if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
      ++at;
      if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
      if (!digits()) return false;
    }
    out.kind = Json::NUMBER;
    // The grammar is checked by hand first because strtod alone would also take forms such as
    // "inf", "nan" and hexadecimal.
    out.number = std::strtod(s.substr(start, at - start).c_str(), nullptr);
    // An overflowing number such as 1e999 comes back from strtod as infinity.
    if (!std::isfinite(out.number)) return fail("a number beyond a double");
    return true;
  }

  // For example, 0x20ac takes the three-byte branch and becomes e2 82 ac.
  static void put_utf8(std::string& out, unsigned long c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xe0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }

  bool hex4(unsigned long& c) {
    if (at + 4 > s.size()) return fail("a short \\u escape");
    c = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = s[at++];
      c <<= 4;
      if (digit(h)) {
        c |= static_cast<unsigned long>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        c |= static_cast<unsigned long>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        c |= static_cast<unsigned long>(h - 'A' + 10);
      } else {
        return fail("not a hex digit");
      }
    }
    return true;
  }

  // Appends to `out`, so the caller passes an empty string, with `at` on the opening quote.
  bool string(std::string& out) {
    ++at;  // the opening quote
    while (at < s.size() && s[at] != '"') {
      // Where char is signed, bytes from 0x80 up would be negative and look like control bytes
      // without this cast.
      const unsigned char c = static_cast<unsigned char>(s[at]);
      if (c < 0x20) return fail("a raw control byte in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        ++at;
        continue;
      }
      if (++at >= s.size()) break;
      const char e = s[at++];
      // The two strings run in parallel: 'n' is at index 5 of `plain`, and index 5 of `meant` is
      // the newline.
      const char* plain = "\"\\/bfnrt";
      const char* meant = "\"\\/\b\f\n\r\t";
      // strchr also finds the terminating NUL, so a NUL byte after the backslash would otherwise
      // pass as a known escape.
      const char* found = e != '\0' ? std::strchr(plain, e) : nullptr;
      if (found != nullptr) {
        out += meant[found - plain];
      } else if (e == 'u') {
        unsigned long code = 0;
        if (!hex4(code)) return false;
        if (code >= 0xd800 && code < 0xdc00) {
          unsigned long low = 0;
          if (s.compare(at, 2, "\\u") != 0) return fail("a lone surrogate");
          at += 2;
          if (!hex4(low) || low < 0xdc00 || low >= 0xe000)
            return fail("a lone surrogate");
          // Each surrogate carries ten bits: d83d and de00 give 0x10000 + 0xf400 + 0x200 =
          // 0x1f600.
          code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
        } else if (code >= 0xdc00 && code < 0xe000) {
          return fail("a lone surrogate");
        }
        put_utf8(out, code);
      } else {
        return fail("an unknown escape");
      }
    }
    if (at >= s.size()) return fail("an unterminated string");
    ++at;  // the closing quote
    return true;
  }

  bool value(Json& out, int depth) {
    // Bounds the recursion, and so the stack: the document is at depth 0, and a value inside 65
    // containers is refused.
    if (depth > 64) return fail("nested too deeply");
    space();
    if (at >= s.size()) return fail("a value expected");
    const char c = s[at];
    if (c == 'n') return literal("null");
    if (c == 't' || c == 'f') {
      out.kind = Json::BOOLEAN;
      out.boolean = c == 't';
      return literal(c == 't' ? "true" : "false");
    }
    if (c == '"') {
      out.kind = Json::STRING;
      return string(out.text);
    }
    if (c == '-' || digit(c)) return number(out);
    if (c == '[') {
      out.kind = Json::ARRAY;
      ++at;
      space();
      // The empty array is settled before the loop, so that a value must follow every comma and
      // "[1,]" fails.
      if (at < s.size() && s[at] == ']') return ++at, true;
      for (;;) {
        out.items.emplace_back();
        if (!value(out.items.back(), depth + 1)) return false;
        space();
        if (at < s.size() && s[at] == ',') {
          ++at;
          continue;
        }
        if (at < s.size() && s[at] == ']') return ++at, true;
        return fail("',' or ']' expected");
      }
    }
    if (c == '{') {
      out.kind = Json::OBJECT;
      ++at;
      space();
      if (at < s.size() && s[at] == '}') return ++at, true;
      for (;;) {
        space();
        if (at >= s.size() || s[at] != '"') return fail("a key expected");
        std::string key;
        if (!string(key)) return false;
        if (out.has(key)) return fail("the key \"" + key + "\" twice");
        space();
        if (at >= s.size() || s[at] != ':') return fail("':' expected");
        ++at;
        // The member goes in as null and is then filled in place; deeper calls grow only their own
        // vectors, so the reference stays valid.
        out.members.emplace_back(key, Json{});
        if (!value(out.members.back().second, depth + 1)) return false;
        space();
        if (at < s.size() && s[at] == ',') {
          ++at;
          continue;
        }
        if (at < s.size() && s[at] == '}') return ++at, true;
        return fail("',' or '}' expected");
      }
    }
    return fail("not a value");
  }
};

}  // namespace json_detail

// The document in `text`; what is not JSON fails the test (saying where)
// and reads as null.
inline Json parse_json(const std::string& text) {
  json_detail::Reader r{text, 0, {}};
  Json doc;
  if (r.value(doc, 0)) {
    r.space();
    if (r.at != text.size()) r.fail("more after the document");
  }
  // The error decides, not value's result, since trailing text is found after value has succeeded.
  // The partly filled tree is dropped for a fresh null.
  if (!r.error.empty()) {
    ADD_FAILURE() << "not JSON: " << r.error << "\n" << text;
    return Json{};
  }
  return doc;
}
