#include "workspace/line_matcher.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace velmora::workspace {
namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

/// Whether only an ASCII character can become this byte by lower-casing. Of the ASCII letters, "i" also comes from the
/// dotted capital I (U+0130) and "k" from the kelvin sign (U+212A).
bool comes_only_from_ascii(char lower) {
  return static_cast<unsigned char>(lower) < 0x80 && lower != 'i' && lower != 'k';
}

std::string_view longest_ascii_born_run(std::string_view lower) {
  std::string_view longest;
  for (std::size_t start = 0, end = 0; end < lower.size(); ++end) {
    if (!comes_only_from_ascii(lower[end])) {
      start = end + 1;
    } else if (end + 1 - start > longest.size()) {
      longest = lower.substr(start, end + 1 - start);
    }
  }
  return longest;
}

constexpr std::size_t kBlockSize = 64;

/// False when `piece` cannot start at any of the kBlockSize positions from `block`, judging by its first, middle and
/// last byte. It has no branch and a fixed length, so that the compiler turns it into a few vector instructions.
bool may_start_in_block(const char* block, std::string_view piece) {
  constexpr char kCaseBit = 0x20;
  const std::size_t middle = piece.size() / 2;
  const std::size_t last = piece.size() - 1;
  unsigned char least_difference = 0xFF;
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    const char difference =
        (block[i] ^ piece[0]) | (block[i + middle] ^ piece[middle]) | (block[i + last] ^ piece[last]);
    least_difference = std::min<unsigned char>(least_difference, difference & ~kCaseBit);
  }
  return least_difference == 0;
}

/// std::string_view::find() for a `lower` piece in a text of any ASCII case.
std::size_t find_ignoring_ascii_case(std::string_view text, std::string_view lower, std::size_t from) {
  if (text.size() < lower.size()) return kNotFound;
  const auto same_but_for_case = [](char wanted, char found) { return wanted == to_ascii_lower(found); };
  const std::size_t starts_end = text.size() - lower.size() + 1;
  for (std::size_t block = from; block < starts_end; block += kBlockSize) {
    const bool is_whole_block = block + kBlockSize <= starts_end;
    if (is_whole_block && !lower.empty() && !may_start_in_block(text.data() + block, lower)) continue;
    for (std::size_t start = block; start < std::min(block + kBlockSize, starts_end); ++start) {
      if (std::equal(lower.begin(), lower.end(), text.begin() + start, same_but_for_case)) return start;
    }
  }
  return kNotFound;
}

}  // namespace

LineMatcher::LineMatcher(std::string_view query, bool case_sensitive)
    : case_sensitive_(case_sensitive),
      needle_(case_sensitive ? std::string(query) : to_lower(query)),
      anchor_(to_ascii_lower(case_sensitive ? needle_ : longest_ascii_born_run(needle_))) {}

std::vector<LineMatcher::Line> LineMatcher::find_lines(std::string_view text, std::size_t limit) const {
  std::vector<Line> lines;
  // Such a needle may have a short anchor or none, and this spares comparing most source files line by line.
  if (!is_ascii(needle_) && is_ascii(text)) return lines;

  std::size_t number = 1;
  std::size_t counted_until = 0;
  for (std::size_t from = 0; lines.size() < limit;) {
    const std::size_t found = find_ignoring_ascii_case(text, anchor_, from);
    if (found == kNotFound) break;
    const std::size_t start = text.substr(0, found).rfind('\n') + 1;  // 0 on the first line
    const std::size_t end = std::min(text.find('\n', found), text.size());
    if (const std::string_view line = text.substr(start, end - start); matches(line)) {
      number += std::count(text.begin() + counted_until, text.begin() + start, '\n');
      counted_until = start;
      lines.push_back({number, line});
    }
    from = end + 1;
  }
  return lines;
}

bool LineMatcher::matches(std::string_view line) const {
  return case_sensitive_ ? contains(line, needle_) : contains(to_lower(line), needle_);
}

}  // namespace velmora::workspace
