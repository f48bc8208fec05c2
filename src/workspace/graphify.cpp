/*
 * Runs an outside program as child processes in a project folder and reads back the two files it
 * leaves in `graphify-out`. A run validates the folder, finds the program, goes through extract,
 * cluster and export in that order, then loads the graph from disk to count it. Both loaders end
 * in one reader, which tells an absent file (nullopt) from an unusable one (an Error). Child
 * processes are awaited, while reading and decoding the outputs go through `rt::run_blocking`. The
 * files on disk are the only link between a run and later loads.
 */
#include "workspace/graphify.hpp"

#include "base/environment.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "guards/path_guard.hpp"
#include "runtime/child.hpp"
#include "runtime/spawn.hpp"
#include "runtime/tool_environment.hpp"

namespace velmora::workspace {
namespace {

constexpr std::string_view kGraphFile = "graph.json";
constexpr std::string_view kPageFile = "graph.html";

/// A graph much bigger than this takes the view minutes to lay out, and its answer many times its size.
constexpr std::size_t kMaxOutputBytes = 32 << 20;

/// The relative ones lie in the home directory.
constexpr std::string_view kUsualLocations[] = {".local/bin/graphify", ".cargo/bin/graphify", "bin/graphify",
                                                "/opt/homebrew/bin/graphify", "/usr/local/bin/graphify"};

// The answer of `which` ends in a newline, hence the trim, and counts only if it names a regular
// file. The search does not test whether a file can be executed: such a file is still returned,
// and the failure appears when the first step starts.
rt::Task<std::optional<std::string>> locate_graphify() {
  const rt::Output which = co_await rt::run_command(rt::tool_command("which", {"graphify"}));
  if (std::string found(trim(which.out)); which.success() && is_regular_file(found)) co_return found;

  if (const auto home = env_bytes("HOME")) {
    for (const std::string_view location : kUsualLocations) {
      if (const std::string path = join_path(*home, location); is_regular_file(path)) co_return to_valid_utf8(path);
    }
  }
  co_return std::nullopt;
}

/// The tool's steps in one project folder.
struct Graphify {
  std::string program;
  std::string folder;

  // The argument is made valid UTF-8, while the working directory set in `run` keeps the folder's
  // own bytes.
  rt::Task<rt::Output> extract() const { return run({"extract", to_valid_utf8(folder), "--code-only"}); }
  rt::Task<rt::Output> cluster() const { return run({"cluster-only", to_valid_utf8(folder), "--no-label"}); }
  rt::Task<rt::Output> export_page() const { return run({"export", "html"}); }

  // Every step starts inside the project folder. The export depends on this, as its arguments name
  // no folder.
  rt::Task<rt::Output> run(std::vector<std::string> args) const {
    return rt::run_command(rt::tool_command(program, std::move(args), folder));
  }
};

rt::Task<> draw_graph(Graphify tool) {
  const rt::Output extracted = co_await tool.extract();
  // `run_error` is read only once `ran()` is false; a process that started and failed is described
  // by its output instead.
  if (!extracted.ran()) throw Error("Falha ao executar graphify: " + *extracted.run_error);
  if (!extracted.success()) {
    // Stderr comes before stdout, both trimmed: " err " and " out " give "err out". With both
    // empty the message ends in two spaces, one from the prefix and one from the separator.
    throw Error(concat("Erro ao executar graphify: ", trim(extracted.err), " ", trim(extracted.out)));
  }

  co_await tool.cluster();  // a graph without communities is still worth showing

  // The clustering result is dropped even when the tool could not be started, so this is the step
  // that reports a program gone since the extraction.
  const rt::Output exported = co_await tool.export_page();
  if (!exported.ran()) throw Error("Falha ao gerar graph.html: " + *exported.run_error);
  if (!exported.success()) throw Error(concat("Erro ao gerar graph.html: ", trim(exported.err)));
}

std::string output_path(std::string_view folder, std::string_view name) {
  return join_path(join_path(folder, "graphify-out"), name);
}

std::optional<std::string> read_output(std::string_view folder, std::string_view name) {
  const std::string path = output_path(folder, name);
  if (!path_exists(path)) return std::nullopt;
  // A cloned project can bring a link to one of the user's secrets under this name.
  const std::string checked = guards::validate_path(path);
  std::string text;
  try {
    text = read_regular_file(checked, kMaxOutputBytes);
  } catch (const OsError& error) {
    // The size limit shows up as EFBIG and gets a message of its own; other failures, such as a
    // folder under this name, keep the system's text.
    if (error.code() == EFBIG)
      throw Error(concat(name, " tem mais de 32 MiB, mais do que a visualização do grafo desenha"));
    throw Error(concat("Falha ao ler ", name, ": ", error.text()));
  }
  if (!is_valid_utf8(text)) throw Error(concat("Falha ao ler ", name, ": stream did not contain valid UTF-8"));
  return text;
}

std::optional<GraphifyGraph> read_graph(std::string_view folder) {
  const auto text = read_output(folder, kGraphFile);
  if (!text) return std::nullopt;
  try {
    return decode_graph(*text);
  } catch (const Error& error) {
    throw Error("Falha ao decodificar graph.json: " + error.text());
  }
}

}  // namespace

rt::Task<GraphifyRunResult> run_graphify(std::string folder) {
  const std::string project = guards::validate_path(folder);
  const auto program = co_await locate_graphify();
  if (!program) throw Error("Binário 'graphify' não encontrado. Instale-o no PATH ou em ~/.local/bin/graphify.");
  co_await draw_graph({*program, project});

  // A tool that exits with 0 but writes no graph is caught here, as the loader answers nullopt for
  // an absent file.
  const auto graph = co_await load_graphify_graph(folder);
  if (!graph) throw Error("Graphify terminou sem gerar graphify-out/graph.json");
  // Entries are counted as decoded: two nodes with the same id count as 2.
  const std::size_t nodes = graph->nodes.size();
  const std::size_t edges = graph->edges.size();
  co_return GraphifyRunResult{
      .success = true,
      .message = concat("Grafo gerado: ", std::to_string(nodes), " nós e ", std::to_string(edges), " arestas."),
      .nodes_count = nodes,
      .edges_count = edges};
}

rt::Task<std::optional<GraphifyGraph>> load_graphify_graph(std::string folder) {
  // The lambda holds `folder` by reference. That works because the parameter lives in this
  // coroutine's frame, which stays suspended until the blocking work is done.
  co_return co_await rt::run_blocking([&] { return read_graph(guards::validate_path(folder)); });
}

rt::Task<std::optional<std::string>> get_graphify_html(std::string folder) {
  const std::string project = guards::validate_path(folder);
  // Without a graph there is nothing to export, so a folder that was never graphed does not start
  // the tool.
  if (!path_exists(output_path(project, kPageFile)) && path_exists(output_path(project, kGraphFile))) {
    // The export's result is ignored: if the tool is absent or fails, the page stays missing and
    // the read below answers nullopt.
    if (const auto program = co_await locate_graphify()) co_await Graphify{*program, project}.export_page();
  }
  co_return co_await rt::run_blocking([&] { return read_output(project, kPageFile); });
}

}  // namespace velmora::workspace
