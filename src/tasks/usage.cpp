#include "tasks/usage.hpp"

#include <string>
#include <vector>

#include "base/numbers.hpp"
#include "base/text.hpp"

namespace velmora::tasks {
namespace {

/// Figures from these on are more likely something else than one run's usage.
constexpr double kImplausibleCost = 1000;
constexpr std::uint64_t kImplausibleTokens = 100'000'000;

constexpr std::string_view kUsageHints[] = {"token", "cost", "$"};
constexpr std::string_view kWordsBeforeCount[] = {"token", "total", "usage"};

std::optional<double> find_cost(std::string_view line) {
  const std::size_t dollar = line.find('$');
  if (dollar == line.npos) return std::nullopt;
  line.remove_prefix(dollar + 1);
  const auto cost = parse_number<double>(line.substr(0, line.find_first_not_of("0123456789.")));
  return cost > 0.0 && cost < kImplausibleCost ? cost : std::nullopt;
}

std::optional<std::uint64_t> read_count(std::string_view word) {
  while (!word.empty() && !is_ascii_alphanumeric(word.front())) word.remove_prefix(1);
  while (!word.empty() && !is_ascii_alphanumeric(word.back())) word.remove_suffix(1);
  const auto count = parse_number<std::uint64_t>(replace_all(word, ",", ""));
  return count > 0U && count < kImplausibleTokens ? count : std::nullopt;
}

/// The last count that a word next to it marks as one of tokens.
std::optional<std::uint64_t> find_tokens(std::string_view line) {
  const std::vector<std::string_view> words = split_words(line);
  for (std::size_t i = words.size(); i-- > 0;) {
    const bool marked = (i > 0 && contains_any(words[i - 1], kWordsBeforeCount)) ||
                        (i + 1 < words.size() && contains(words[i + 1], "tok"));
    if (!marked) continue;
    if (const auto count = read_count(words[i])) return count;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Usage> parse_usage_line(std::string_view line) {
  const std::string lower = to_lower(line);
  if (!contains_any(lower, kUsageHints)) return std::nullopt;
  const auto cost = find_cost(lower);
  const auto tokens = find_tokens(lower);
  if (!cost && !tokens) return std::nullopt;
  return Usage{.tokens = tokens.value_or(0), .cost = cost.value_or(0)};
}

}  // namespace velmora::tasks
