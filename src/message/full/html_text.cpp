/*
 * Turns HTML into plain text in one pass from left to right, appending to the caller's string
 * without clearing it. Each turn of the loop in AppendHtmlText consumes a character reference, a
 * run of text, a comment or a tag, so the position moves on every time. A tag's links are written
 * before the space that replaces the tag, and a style or script tag then skips ahead to its
 * closing tag.
 */
#include "message/full/html_text.h"

#include <cstdint>

#include "text/text_helpers.h"

namespace brenwick {
namespace {

// The longest reference read: "&#x10FFFF;" and the named ones below.
constexpr size_t ReferenceMaxBytes = 10;
constexpr uint32_t LastCodePoint = 0x10FFFF;

struct NamedReference {
  std::string_view name;  // without "&" and ";"
  std::string_view text;
};
constexpr NamedReference NamedReferences[] = {
    {"nbsp", " "}, {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"},
};

// Expects a point of at most LastCodePoint, which the caller has checked. 233 (0xE9) takes two
// bytes: 0xC0 | 3 gives 0xC3, and 0x80 | 0x29 gives 0xA9.
void AppendUtf8(uint32_t point, std::string& out) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// The value of the attribute name (href=, src=) that starts text: quoted
// or up to white space or the tag's end.
std::string_view AttributeValue(std::string_view text) {
  if (text.empty()) return {};
  const char quote = text[0];
  if (quote == '"' || quote == '\'') {
    const size_t end = text.find(quote, 1);
    return text.substr(1, end == std::string_view::npos ? text.size() - 1 : end - 1);
  }
  size_t end = 0;
  while (end < text.size() && !IsCSpace(text[end]) && text[end] != '>') ++end;
  return text.substr(0, end);
}

// Appends the href and src values of the tag (its text between "<" and ">").
void AppendLinks(std::string_view tag, std::string& out) {
  // An attribute's "=" first: a tag has few of them.
  for (size_t equals = tag.find('='); equals != std::string_view::npos;
       equals = tag.find('=', equals + 1)) {
    for (const std::string_view name : {std::string_view("href"), std::string_view("src")}) {
      // Keeps the subtraction below from wrapping round when "=" stands too near the start.
      if (equals < name.size()) continue;
      const size_t start = equals - name.size();
      // The name must open the tag or follow white space, so "data-src=" does not count, nor does
      // the "src=" inside href="p?src=1".
      if ((start == 0 || IsCSpace(tag[start - 1])) &&
          EqualsNoCase(tag.substr(start, name.size()), name)) {
        out += AttributeValue(tag.substr(equals + 1));
        out += ' ';
      }
    }
  }
}

}  // namespace

size_t AppendCharacterReference(std::string_view text, std::string& out) {
  if (text.size() < 3 || text[0] != '&') return 0;
  // The ";" is sought in the first 12 bytes only, so a bare "&" in a long text does not cost a
  // scan to its end.
  const std::string_view head = text.substr(0, ReferenceMaxBytes + 2);
  const size_t end = head.find(';');
  if (end == std::string_view::npos) return 0;
  const std::string_view body = head.substr(1, end - 1);
  if (body.size() >= 2 && body[0] == '#') {
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    uint32_t point = 0;
    for (const char c : digits) {
      const int digit = hex ? HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
      if (digit < 0) return 0;
      point = point * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
      // Tested after each digit: point is at most 0x10FFFF before the next multiplication, so 32
      // bits cannot overflow.
      if (point > LastCodePoint) return 0;
    }
    // "&#0;" gives a space, which keeps a zero byte out of the text.
    AppendUtf8(point == 0 ? ' ' : point, out);
    return end + 1;
  }
  for (const NamedReference& named : NamedReferences) {
    if (body == named.name) {
      out += named.text;
      return end + 1;
    }
  }
  return 0;
}

void AppendHtmlText(std::string_view html, std::string& out) {
  size_t at = 0;
  const size_t size = html.size();
  while (at < size) {
    const char c = html[at];
    if (c == '&') {
      const size_t used = AppendCharacterReference(html.substr(at), out);
      if (used > 0) {
        at += used;
        continue;
      }
    }
    // An "&" that opened no known reference gets here too. The run's end is sought from the byte
    // after it, so the "&" is copied as text and the loop advances.
    if (c != '<') {
      // Plain text runs to the next markup or reference: appended at once.
      size_t end = at + 1;
      while (end < size && html[end] != '<' && html[end] != '&') ++end;
      out.append(html.substr(at, end - at));
      at = end;
      continue;
    }
    const std::string_view rest = html.substr(at);
    // Tested before tags because a comment may hold ">". One that is never closed swallows the
    // rest.
    if (rest.substr(0, 4) == "<!--") {
      const size_t end = html.find("-->", at + 4);
      at = end == std::string_view::npos ? size : end + 3;
      continue;
    }
    const size_t close = html.find('>', at);
    if (close == std::string_view::npos) break;  // an unclosed tag ends the text
    const std::string_view tag = html.substr(at + 1, close - at - 1);
    AppendLinks(tag, out);
    out += ' ';
    at = close + 1;
    // The contents of style and script are not text.
    for (const std::string_view element : {std::string_view("style"), std::string_view("script")}) {
      if (StartsNoCase(tag, element) &&
          (tag.size() == element.size() || IsCSpace(tag[element.size()]))) {
        const std::string closing = "</" + std::string(element);
        size_t end = at;
        // Hops from "<" to "<" until the closing tag, which is left for the outer loop to take as
        // a tag; without one the rest is dropped.
        while (end < size && !StartsNoCase(html.substr(end), closing)) {
          end = html.find('<', end + 1);
          if (end == std::string_view::npos) end = size;
        }
        at = end;
      }
    }
  }
}

}  // namespace brenwick
