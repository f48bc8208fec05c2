#include "workspace/web_url.hpp"

#include <arpa/inet.h>
#include <unicode/bytestream.h>
#include <unicode/idna.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/text.hpp"

namespace velmora::workspace {
namespace {

constexpr std::uint32_t kIdnaOptions = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII;

/// Browsers enforce neither the DNS's lengths nor its rules on hyphens, but ICU always reports them.
constexpr std::uint32_t kToleratedIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                               UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                               UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

/// Nothing unless the whole text is digits of that base. A number too large to hold reads as the largest.
std::optional<std::uint64_t> parse_digits(std::string_view digits, int base) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(digits.begin(), digits.end(), number, base);
  if (end != digits.end()) return std::nullopt;
  return error == std::errc::result_out_of_range ? std::numeric_limits<std::uint64_t>::max() : number;
}

/// A "%" without two hexadecimal digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string bytes;
  while (!text.empty()) {
    const auto escaped = text.size() >= 3 && text[0] == '%' ? parse_digits(text.substr(1, 2), 16) : std::nullopt;
    bytes += escaped ? static_cast<char>(*escaped) : text[0];
    text.remove_prefix(escaped ? 3 : 1);
  }
  return bytes;
}

std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  if (part.starts_with("0x")) return parse_digits(part.substr(2), 16);
  return parse_digits(part, part.starts_with('0') ? 8 : 10);
}

bool is_number(std::string_view label) {
  return !label.empty() && (std::ranges::all_of(label, is_ascii_digit) || parse_ipv4_number(label));
}

/// Every part is one byte, except that the last fills all the bytes left: 127.1 is 127.0.0.1.
bool is_ipv4_address(const std::vector<std::string_view>& parts) {
  if (parts.size() > 4) return false;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const std::size_t bytes = index + 1 < parts.size() ? 1 : 4 - index;
    const auto number = parse_ipv4_number(parts[index]);
    if (!number || *number >> (8 * bytes) != 0) return false;
  }
  return true;
}

bool is_bracketed_ipv6_address(std::string_view host) {
  in6_addr address{};
  return host.ends_with(']') && ::inet_pton(AF_INET6, std::string(host, 1, host.size() - 2).c_str(), &address) == 1;
}

/// The domain in lower-case ASCII, by UTS #46.
std::string domain_to_ascii(const std::string& domain) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::IDNA> idna(icu::IDNA::createUTS46Instance(kIdnaOptions, status));
  std::string ascii;
  icu::StringByteSink<std::string> sink(&ascii);
  icu::IDNAInfo info;
  if (U_SUCCESS(status)) idna->nameToASCII_UTF8(domain, sink, info, status);
  if (U_FAILURE(status) || (info.getErrors() & ~kToleratedIdnaErrors) != 0) {
    throw Error("invalid international domain name");
  }
  return ascii;
}

bool is_forbidden_in_domain(char c) { return c <= ' ' || contains("#%/:<>?@[\\]^|\x7F", c); }

void check_host(std::string_view host) {
  if (host.starts_with('[')) {
    if (!is_bracketed_ipv6_address(host)) throw Error("invalid IPv6 address");
    return;
  }
  const std::string domain = domain_to_ascii(percent_decode(host));
  if (domain.empty()) throw Error("empty host");
  if (std::ranges::any_of(domain, is_forbidden_in_domain)) throw Error("invalid domain character");

  std::vector<std::string_view> labels = split(domain, '.');
  if (labels.back().empty()) labels.pop_back();
  if (is_number(labels.back()) && !is_ipv4_address(labels)) throw Error("invalid IPv4 address");
}

/// An empty port is the scheme's default.
void check_port(std::string_view port) {
  const auto number = parse_digits(port, 10);
  if (!number || *number > std::numeric_limits<std::uint16_t>::max()) throw Error("invalid port number");
}

/// Any number of slashes may follow the scheme, and a backslash counts as one.
std::string_view host_and_port_of(std::string_view url) {
  const std::size_t start = url.find_first_not_of("/\\", url.find(':') + 1);
  if (start == url.npos) return "";
  const std::string_view authority = url.substr(start, url.find_first_of("/\\?#", start) - start);
  return authority.substr(authority.rfind('@') + 1);
}

}  // namespace

void check_web_url(std::string_view url) {
  const std::string_view address = host_and_port_of(url);
  const std::size_t colon = address.find(':', address.starts_with('[') ? address.find(']') : 0);
  check_host(address.substr(0, colon));
  if (colon != address.npos) check_port(address.substr(colon + 1));
}

}  // namespace velmora::workspace
