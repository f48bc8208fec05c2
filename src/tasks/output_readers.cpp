#include "tasks/output_readers.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tasks/stream_json.hpp"

namespace velmora::tasks {
namespace {

constexpr std::size_t kRecentLineCount = 20;
constexpr std::size_t kReadSize = 1024;
constexpr std::string_view kNoStdinWarning = "Warning: no stdin";

/// Cuts a pipe's bytes into lines of valid UTF-8.
class LineReader {
 public:
  struct Line {
    /// Without its line feed; valid until the next call.
    std::string_view text;
    /// False for the last piece of a stream that no line feed ends.
    bool complete;
  };

  LineReader(rt::AsyncFd pipe, rt::Signal stop) : pipe_(std::move(pipe)), stop_(std::move(stop)) {}

  rt::Task<std::optional<Line>> next() {
    std::size_t end = text_.find('\n', handed_out_);
    while (end == text_.npos && !ended_) {
      text_.erase(0, std::exchange(handed_out_, 0));
      const std::size_t searched = text_.size();
      co_await read_more();
      end = text_.find('\n', searched);
    }
    const bool complete = end != text_.npos;
    if (!complete && handed_out_ == text_.size()) co_return std::nullopt;
    const std::size_t start = std::exchange(handed_out_, complete ? end + 1 : text_.size());
    co_return Line{std::string_view(text_).substr(start, end - start), complete};
  }

 private:
  rt::Task<> read_more() {
    if (!allowance_ && stop_.fired()) allowance_ = pipe_.bytes_waiting();
    const std::size_t wanted = std::min(kReadSize, allowance_.value_or(kReadSize));
    const std::size_t count = co_await pipe_.read_some({buffer_.data(), wanted}, stop_);
    if (allowance_) *allowance_ -= count;
    ended_ = count == 0;
    undecoded_.append(buffer_.data(), count);
    text_ += decode_utf8_stream(undecoded_);
  }

  rt::AsyncFd pipe_;
  rt::Signal stop_;
  /// How much more may be read, once the stop has been seen.
  std::optional<std::size_t> allowance_;
  bool ended_ = false;
  std::array<char, kReadSize> buffer_;
  std::string undecoded_;
  std::string text_;
  std::size_t handed_out_ = 0;
};

}  // namespace

void RecentLines::push_recent_line(std::string_view text) {
  text = trim_end(text);
  if (text.empty()) return;
  lines_.with_regardless([&](auto& lines) {
    if (lines.size() == kRecentLineCount) lines.pop_front();
    lines.emplace_back(text);
  });
}

std::vector<std::string> RecentLines::lines() {
  return lines_.with_regardless([](const auto& lines) { return std::vector<std::string>(lines.begin(), lines.end()); });
}

rt::Task<> read_task_stdout(rt::AsyncFd pipe, TaskOutput output, std::shared_ptr<RecentLines> recent, rt::Signal stop) {
  LineReader reader(std::move(pipe), std::move(stop));
  while (const auto line = co_await reader.next()) {
    RenderedLine rendered = render_stream_json_line(line->text);
    if (rendered.usage) output.emit_token_usage(*rendered.usage);
    if (!rendered.text) continue;
    recent->push_recent_line(*rendered.text);
    co_await output.write(std::move(*rendered.text));
  }
}

rt::Task<> read_task_stderr(rt::AsyncFd pipe, TaskOutput output, std::shared_ptr<RecentLines> recent, rt::Signal stop) {
  LineReader reader(std::move(pipe), std::move(stop));
  while (const auto line = co_await reader.next()) {
    if (contains(line->text, kNoStdinWarning)) continue;
    // A line that was cut short may hold only the first digits of a figure.
    if (const auto usage = parse_usage_line(line->text); usage && line->complete) output.emit_token_usage(*usage);
    recent->push_recent_line(line->text);
    co_await output.write(concat(line->text, "\r\n"));
  }
}

}  // namespace velmora::tasks
