/*
 * Runs the full application as one contestant of the window benchmark, with a page and a script
 * made at run time added to its embedded assets. The page's calls arrive at one handler, which
 * reports benchmark commands to the recorder and passes the others to the back end. The added
 * assets are handed over as views, so their owners stay in the calling frame while the application
 * runs.
 */
#include <brotli/encode.h>

#include <thread>
#include <utility>
#include <vector>

#include "app/backend.hpp"
#include "app/desktop/tray_menu.hpp"
#include "base/directories.hpp"
#include "config/generated_context.hpp"
#include "shell/application.hpp"
#include "window/views.hpp"

namespace velmora::bench {
namespace {

/// An asset made at run time.
class AddedAsset {
 public:
  // `stream_` is sized from `size_`, so `size_` has to stay declared before it.
  AddedAsset(std::string_view path, const std::string& content)
      : path_(path), size_(content.size()), stream_(BrotliEncoderMaxCompressedSize(size_), '\0') {
    // In: the room in the buffer. Out: the bytes written, to which the stream is then cut.
    std::size_t used = stream_.size();
    BrotliEncoderCompress(BROTLI_MIN_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, size_,
                          reinterpret_cast<const std::uint8_t*>(content.data()), &used,
                          reinterpret_cast<std::uint8_t*>(stream_.data()));
    stream_.resize(used);
  }

  // The entry borrows `path_` and `stream_`; this object must outlive it and stay where it is.
  shell::Asset entry() const { return {.path = path_, .brotli_stream = stream_, .size = size_}; }

 private:
  std::string_view path_;
  std::size_t size_;
  std::string stream_;
};

bool is_benchmark_call(std::string_view command) {
  for (const std::string_view call : {"started", "painted", "idle", "ping", "flood", "flooded"}) {
    if (command == call) return true;
  }
  return false;
}

// An empty chunk closes the sequence after `kChunks` full ones.
void flood(ipc::Host& host) {
  const std::string chunk = binary_chunk();
  for (std::size_t n = 0; n < kChunks; ++n) host.emit_output("pty-output", "pane", chunk);
  host.emit_output("pty-output", "pane", "");
}

}  // namespace

void run_velmora_view(Recorder& recorder) {
  shell::Context context = config::build_generated_context();
  const AddedAsset page("/bench.html", benchmark_page());
  const AddedAsset script("/bench.js", benchmark_script());
  // `context.assets` is a view, so the longer table needs storage of its own. It is complete
  // before the context points at it, because an insertion may move the elements.
  std::vector<shell::Asset> assets(context.assets.begin(), context.assets.end());
  assets.insert(assets.end(), {page.entry(), script.entry()});
  context.assets = assets;
  // Without the leading slash that the asset's path has, like "index.html" in the generated
  // context.
  context.window.url = "bench.html";

  shell::Application application;
  Backend backend(application);
  const auto setup = [&](shell::ShellHandle& app) {
    desktop::set_up_tray(app);
    backend.start(app_data_directory(app.context().identity.identifier));
  };
  // The page's own calls reach the back end, so that the interface starts as it does for the user.
  const auto answer = [&](ipc::Invoke& call) {
    if (!is_benchmark_call(call.command)) return backend.invoke_handler(call);
    recorder.on_call(call.command);
    // On its own thread, so that the call is answered without waiting for the chunks. The thread
    // may outlive this handler but not `application`, since `run_velmora_view` does not return.
    if (call.command == "flood") std::thread([&] { flood(application); }).detach();
    call.resolve(shell::done());
    return true;
  };
  application.run(std::move(context), {.setup = setup, .invoke_handler = answer});
}

}  // namespace velmora::bench
