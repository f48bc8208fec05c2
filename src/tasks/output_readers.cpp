#include "tasks/output_readers.hpp"

#include <fcntl.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "runtime/semaphore.hpp"
#include "runtime/spawn.hpp"
#include "tasks/stream_json.hpp"

namespace velmora::tasks {
namespace {

constexpr std::size_t kRecentLineCount = 20;
/// An agent that prints fast fills the pipe; large reads take it in few calls.
constexpr std::size_t kReadSize = 64 * 1024;
/// The agent's standard output gets a larger pipe, which it can fill while the reader is busy, and is read in larger
/// pieces: each read costs the reader a wake-up, and each piece a hand-off to the pool.
constexpr int kStdoutPipeBytes = 1024 * 1024;
constexpr std::size_t kStdoutReadSize = 256 * 1024;
/// The rendered text of the lines that are read at once goes to the log and the pane together, up to this much: each
/// write costs a row of the log and an event of the pane, and the log's channel holds one such write while the database
/// is slow.
constexpr std::size_t kLongestWrite = 64 * 1024;
constexpr std::string_view kNoStdinWarning = "Warning: no stdin";

/// Text of a stream's last bytes, which no line feed ends: a character cut short there is left out.
std::string decode_last_piece(std::string_view bytes) {
  std::string pending(bytes);
  return decode_utf8_stream(pending);
}

/// Cuts a pipe's bytes into lines. The bytes are decoded line by line: a line feed never belongs to a character of more
/// than one byte, so this reads the same text as decoding the whole stream at once.
class LineReader {
 public:
  struct Line {
    /// Without its line feed, as valid UTF-8.
    std::string text;
    /// False for the last piece of a stream that no line feed ends.
    bool complete;
  };

  /// Raw bytes of whole lines, each with its line feed, or the stream's last bytes without one.
  struct Lines {
    std::string bytes;
    bool complete;
  };

  LineReader(rt::AsyncFd pipe, rt::Signal stop, std::size_t read_size = kReadSize)
      : pipe_(std::move(pipe)), stop_(std::move(stop)), read_size_(read_size) {}

  /// Whether the pipe holds more, so that the next read is not about to wait for the agent.
  bool has_more_waiting() const { return pipe_.bytes_waiting() > 0; }

  rt::Task<std::optional<Line>> next() {
    std::size_t end = bytes_.find('\n', handed_out_);
    while (end == bytes_.npos && !ended_) {
      const std::size_t searched = bytes_.size() - handed_out_;
      co_await read_more();
      end = bytes_.find('\n', searched);
    }
    if (end == bytes_.npos) {
      if (handed_out_ == bytes_.size()) co_return std::nullopt;
      co_return Line{decode_last_piece(std::string_view(bytes_).substr(std::exchange(handed_out_, bytes_.size()))),
                     false};
    }
    const std::size_t start = std::exchange(handed_out_, end + 1);
    co_return Line{to_valid_utf8(std::string_view(bytes_).substr(start, end - start)), true};
  }

  /// Every whole line that one read brings, at least one, without copying them. A reader is read either by next() or by
  /// this, never by both.
  rt::Task<std::optional<Lines>> next_lines() {
    const auto last_line_feed = [&](std::size_t from) {
      const void* found = ::memrchr(bytes_.data() + from, '\n', bytes_.size() - from);
      return found == nullptr ? bytes_.npos : static_cast<const char*>(found) - bytes_.data();
    };
    std::size_t end = last_line_feed(0);
    while (end == bytes_.npos && !ended_) {
      const std::size_t searched = bytes_.size();
      co_await read_more();
      end = last_line_feed(searched);
    }
    if (end == bytes_.npos) {
      if (bytes_.empty()) co_return std::nullopt;
      co_return Lines{std::exchange(bytes_, {}), false};
    }
    std::string rest = bytes_.substr(end + 1);
    bytes_.resize(end + 1);
    co_return Lines{std::exchange(bytes_, std::move(rest)), true};
  }

 private:
  rt::Task<> read_more() {
    if (handed_out_ > 0) bytes_.erase(0, std::exchange(handed_out_, 0));
    if (!allowance_ && stop_.fired()) allowance_ = pipe_.bytes_waiting();
    const std::size_t wanted = std::min(read_size_, allowance_.value_or(read_size_));
    const std::size_t start = bytes_.size();
    bytes_.resize(start + wanted);
    const std::size_t count = co_await pipe_.read_some({bytes_.data() + start, wanted}, stop_);
    bytes_.resize(start + count);
    if (allowance_) *allowance_ -= count;
    ended_ = count == 0;
  }

  rt::AsyncFd pipe_;
  rt::Signal stop_;
  std::size_t read_size_;
  /// How much more may be read, once the stop has been seen.
  std::optional<std::size_t> allowance_;
  bool ended_ = false;
  std::string bytes_;
  std::size_t handed_out_ = 0;
};

}  // namespace

void RecentLines::push_recent_line(std::string_view text) { push_recent_lines({&text, 1}); }

void RecentLines::push_recent_lines(std::span<const std::string_view> texts) {
  // Only the last ones stay.
  std::vector<std::string_view> kept;
  for (auto text = texts.rbegin(); text != texts.rend() && kept.size() < kRecentLineCount; ++text) {
    if (const std::string_view trimmed = trim_end(*text); !trimmed.empty()) kept.push_back(trimmed);
  }
  if (kept.empty()) return;
  lines_.with_regardless([&](auto& lines) {
    for (auto text = kept.rbegin(); text != kept.rend(); ++text) {
      if (lines.size() == kRecentLineCount) lines.pop_front();
      lines.emplace_back(*text);
    }
  });
}

std::vector<std::string> RecentLines::lines() {
  return lines_.with_regardless([](const auto& lines) { return std::vector<std::string>(lines.begin(), lines.end()); });
}

namespace {

/// Lines that are rendered together, on the blocking pool while the reader goes on reading.
struct RenderedPiece {
  LineReader::Lines lines;
  std::vector<RenderedLine> rendered;

  void render() {
    const auto add = [&](std::string_view text) { rendered.push_back(render_stream_json_line(text)); };
    if (!lines.complete) {
      add(decode_last_piece(lines.bytes));
      return;
    }
    // Only output that is not valid UTF-8 is copied.
    std::string repaired;
    if (!is_valid_utf8(lines.bytes)) repaired = to_valid_utf8(lines.bytes);
    const std::string_view text = repaired.empty() ? std::string_view(lines.bytes) : std::string_view(repaired);
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find('\n', start);
      add(text.substr(start, end - start));
      start = end + 1;
    }
  }
};

/// Writes rendered lines in their order. Each write holds the texts of several lines; a usage never overtakes the text
/// of the lines before it.
class RenderedWriter {
 public:
  RenderedWriter(TaskOutput output, std::shared_ptr<RecentLines> recent)
      : output_(std::move(output)), recent_(std::move(recent)) {}

  rt::Task<> add(RenderedPiece& piece) {
    std::vector<std::string_view> texts;
    texts.reserve(piece.rendered.size());
    for (const RenderedLine& rendered : piece.rendered) {
      if (rendered.usage) {
        co_await flush();
        output_.emit_token_usage(*rendered.usage);
      }
      if (rendered.text) {
        texts.push_back(*rendered.text);
        texts_ += *rendered.text;
        if (texts_.size() >= kLongestWrite) co_await flush();
      }
    }
    recent_->push_recent_lines(texts);
  }

  rt::Task<> flush() {
    if (!texts_.empty()) co_await output_.write(std::exchange(texts_, {}));
  }

 private:
  TaskOutput output_;
  std::shared_ptr<RecentLines> recent_;
  std::string texts_;
};

/// How many pieces of input the blocking pool renders at a time, and the largest that the reader renders itself while
/// nothing else is under way: an agent that prints a line at a time is shown without a hand-off.
constexpr std::size_t kPiecesInFlight = 8;
constexpr std::size_t kLargestPieceRenderedInPlace = 4096;

struct StdoutWriting {
  explicit StdoutWriting(RenderedWriter writer) : writer(std::move(writer)) {}

  RenderedWriter writer;
  /// Pieces handed to the pool so far.
  std::atomic<std::size_t> pieces = 0;
};

/// Renders a piece on the pool and writes it once the piece before it has been written. The last piece that was read
/// is shown in full at once; the others leave their last lines to the writes of the next.
rt::Task<> render_and_write(std::shared_ptr<StdoutWriting> writing, std::shared_ptr<RenderedPiece> piece,
                            std::size_t number, rt::Signal previous_written, rt::Semaphore::Permit /*in_flight*/) {
  co_await rt::run_blocking([&] { piece->render(); });
  co_await previous_written.wait();
  co_await writing->writer.add(*piece);
  if (writing->pieces.load() == number + 1) co_await writing->writer.flush();
}

rt::Signal fired_signal() { return rt::Trigger().signal(); }

}  // namespace

rt::Task<> read_task_stdout(rt::AsyncFd pipe, TaskOutput output, std::shared_ptr<RecentLines> recent, rt::Signal stop) {
  ::fcntl(pipe.get(), F_SETPIPE_SZ, kStdoutPipeBytes);  // a smaller pipe only costs speed
  LineReader reader(std::move(pipe), std::move(stop), kStdoutReadSize);
  // The pieces that are rendered on the pool hold the writer, however the reading ends.
  auto writing = std::make_shared<StdoutWriting>(RenderedWriter(std::move(output), std::move(recent)));
  // While the agent prints faster than one thread renders, the pool renders pieces in parallel; they are written in
  // the order that they were read.
  rt::Semaphore in_flight(kPiecesInFlight);
  rt::Signal written = fired_signal();
  while (auto lines = co_await reader.next_lines()) {
    auto piece = std::make_shared<RenderedPiece>(RenderedPiece{.lines = std::move(*lines)});
    if (written.fired() && piece->lines.bytes.size() <= kLargestPieceRenderedInPlace) {
      piece->render();
      co_await writing->writer.add(*piece);
      if (!reader.has_more_waiting()) co_await writing->writer.flush();
      continue;
    }
    rt::Semaphore::Permit permit = co_await in_flight.acquire();
    const std::size_t number = writing->pieces++;
    written = rt::spawn(render_and_write(writing, std::move(piece), number, written, std::move(permit)));
  }
  co_await written.wait();
  co_await writing->writer.flush();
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
