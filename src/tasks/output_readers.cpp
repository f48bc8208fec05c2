#include "tasks/output_readers.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "runtime/spawn.hpp"
#include "tasks/stream_json.hpp"

namespace velmora::tasks {
namespace {

constexpr std::size_t kRecentLineCount = 20;
/// An agent that prints fast fills the pipe; large reads take it in few calls.
constexpr std::size_t kReadSize = 64 * 1024;
/// The rendered text of the lines that are read at once goes to the log and the pane together, up to this much: the
/// log's channel holds only a few such writes while the database is slow.
constexpr std::size_t kLongestWrite = 12 * 1024;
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

  LineReader(rt::AsyncFd pipe, rt::Signal stop) : pipe_(std::move(pipe)), stop_(std::move(stop)), buffer_(kReadSize) {}

  /// Whether next() has a whole line without reading.
  bool has_buffered_line() const { return text_.find('\n', handed_out_) != text_.npos; }

  /// Whether the pipe holds more, so that next() is not about to wait for the agent.
  bool has_more_waiting() const { return pipe_.bytes_waiting() > 0; }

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
  std::vector<char> buffer_;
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

namespace {

/// Lines that are rendered together, on the blocking pool while the reader goes on reading.
struct RenderedPiece {
  /// The lines one after the other, and where each ends.
  std::string text;
  std::vector<std::size_t> line_ends;
  std::vector<RenderedLine> rendered;

  void add(std::string_view line) {
    text += line;
    line_ends.push_back(text.size());
  }

  void render() {
    rendered.reserve(line_ends.size());
    std::size_t start = 0;
    for (const std::size_t end : line_ends) {
      rendered.push_back(render_stream_json_line(std::string_view(text).substr(start, end - start)));
      start = end;
    }
  }
};

rt::Task<> render_on_pool(std::shared_ptr<RenderedPiece> piece) {
  co_await rt::run_blocking([&] { piece->render(); });
}

/// Writes rendered lines in their order. Each write holds the texts of several lines; a usage never overtakes the text
/// of the lines before it.
class RenderedWriter {
 public:
  RenderedWriter(TaskOutput& output, RecentLines& recent) : output_(output), recent_(recent) {}

  rt::Task<> add(RenderedLine rendered) {
    if (rendered.usage) {
      co_await flush();
      output_.emit_token_usage(*rendered.usage);
    }
    if (rendered.text) {
      recent_.push_recent_line(*rendered.text);
      texts_ += *rendered.text;
      if (texts_.size() >= kLongestWrite) co_await flush();
    }
  }

  rt::Task<> flush() {
    if (!texts_.empty()) co_await output_.write(std::exchange(texts_, {}));
  }

 private:
  TaskOutput& output_;
  RecentLines& recent_;
  std::string texts_;
};

/// How many pieces of input the blocking pool renders at a time, and how large each is.
constexpr std::size_t kPiecesInFlight = 6;
constexpr std::size_t kPieceBytes = 64 * 1024;

rt::Task<> write_piece(RenderedWriter& writer, RenderedPiece& piece) {
  for (RenderedLine& rendered : piece.rendered) co_await writer.add(std::move(rendered));
}

}  // namespace

rt::Task<> read_task_stdout(rt::AsyncFd pipe, TaskOutput output, std::shared_ptr<RecentLines> recent, rt::Signal stop) {
  LineReader reader(std::move(pipe), std::move(stop));
  RenderedWriter writer(output, *recent);
  // While the agent prints faster than one thread renders, the pool renders pieces in parallel; they are written in
  // the order that they were read.
  std::deque<std::pair<rt::Signal, std::shared_ptr<RenderedPiece>>> rendering;
  const auto write_oldest = [&]() -> rt::Task<> {
    auto [done, oldest] = std::move(rendering.front());
    rendering.pop_front();
    co_await done.wait();
    co_await write_piece(writer, *oldest);
  };
  auto piece = std::make_shared<RenderedPiece>();
  while (const auto line = co_await reader.next()) {
    piece->add(line->text);
    if (reader.has_buffered_line() && piece->text.size() < kPieceBytes) continue;

    if (rendering.empty() && !reader.has_more_waiting()) {
      // The agent is no faster than this thread: the piece is rendered and shown at once.
      piece->render();
      co_await write_piece(writer, *piece);
    } else {
      rendering.emplace_back(rt::spawn(render_on_pool(piece)), piece);
      while (rendering.size() > kPiecesInFlight || (!rendering.empty() && rendering.front().first.fired())) {
        co_await write_oldest();
      }
      if (!reader.has_buffered_line() && !reader.has_more_waiting()) {
        while (!rendering.empty()) co_await write_oldest();
      }
    }
    if (rendering.empty() && !reader.has_buffered_line()) co_await writer.flush();
    piece = std::make_shared<RenderedPiece>();
  }
  while (!rendering.empty()) co_await write_oldest();
  co_await writer.flush();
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
