/*
 * Calls the three graph commands through the test app, with small shell scripts in a sandbox
 * taking the place of the outside tool. Each installed script appends its arguments to a `runs`
 * file before it acts, so a test can tell which steps ran, in what order, or that none did. The
 * extract step copies a fixture into place and the export step prints a fixed page. Tests change
 * single steps by passing their own `case` branches, or write the output files directly to skip
 * the tool.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "base/files.hpp"
#include "base/text.hpp"
#include "support/test_app.hpp"

namespace velmora::workspace {
namespace {

using testing::StartsWith;

// The folder name holds a space, so a path split into two arguments would show up in the recorded
// runs.
constexpr std::string_view kGraphFile = "my project/graphify-out/graph.json";
constexpr std::string_view kPageFile = "my project/graphify-out/graph.html";
constexpr std::string_view kNotFound =
    "Binário 'graphify' não encontrado. Instale-o no PATH ou em ~/.local/bin/graphify.";

class Graphify : public test::TestApp, public testing::Test {
 protected:
  Graphify() {
    // Created empty so that it can be read even when no step ran.
    sandbox.write("runs", "");
    // Two nodes share an id and the edge points to a node that does not exist. The expected 2
    // nodes and 1 edge show that nothing is merged or dropped.
    sandbox.write("fixture.json", R"({"nodes": [{"id": "a", "label": "A"}, {"id": "a", "label": "A"}],
                                      "links": [{"source": "a", "target": "nowhere"}]})");
  }

  /// `special_steps` are branches of a `case` on the step's name, which take the place of the usual ones.
  void install_tool(std::string_view special_steps = "") {
    // With IFS set to '|', "$*" joins the arguments into one line such as `export|html`; the
    // subshell keeps that setting from the rest of the script. The special branches come first
    // because `case` takes the first match. The output paths are relative, so they land in the
    // project only if the tool is started there.
    sandbox.install_program("graphify",
                            concat(R"((IFS='|'; echo "$*") >> "$SANDBOX/runs"; case $1 in )", special_steps, R"(
      extract) mkdir -p graphify-out; cp "$SANDBOX/fixture.json" graphify-out/graph.json;;
      export) printf '<p>página</p>' > graphify-out/graph.html;;
    esac)"));
  }

  // Declared before `args`, which reads it while the members are initialised.
  const std::string folder = sandbox.make_directory("my project");
  const json::object args{{"folder", folder}};
};

TEST_F(Graphify, ARunTakesThreeStepsInTheResolvedFolderAndSurvivesFailedClustering) {
  install_tool("cluster-only) exit 3;;");
  EXPECT_EQ(to_json_text(call("run_graphify", {{"folder", sandbox.link("alias", folder)}})),
            R"({"success":true,"message":"Grafo gerado: 2 nós e 1 arestas.","nodes_count":2,"edges_count":1})");
  // The command was given the link, yet the tool sees the folder the link leads to.
  EXPECT_EQ(sandbox.read("runs"),
            concat("extract|", folder, "|--code-only\ncluster-only|", folder, "|--no-label\nexport|html\n"));
  EXPECT_EQ(call("get_graphify_graph", args).at_pointer("/edges/0/target"), "nowhere");
}

TEST_F(Graphify, AFailedRunSaysWhichStepFailed) {
  // The order matters, as all cases share one folder: the `*)` case expects no graph.json, so it
  // must precede the cases whose extraction succeeds and leaves one. In the last case the script
  // deletes itself while clustering; that failure is passed over, and the export can no longer
  // start.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"extract) exit 1;;", "Erro ao executar graphify:  "},
      {"extract) echo ' out '; echo ' err ' >&2; exit 2;;", "Erro ao executar graphify: err out"},
      {"*) ;;", "Graphify terminou sem gerar graphify-out/graph.json"},
      {"export) echo out; echo err >&2; exit 1;;", "Erro ao gerar graph.html: err"},
      {"cluster-only) rm \"$0\";;", "Falha ao gerar graph.html: No such file or directory (os error 2)"},
  };
  for (const auto& [steps, expected] : cases) {
    install_tool(steps);
    EXPECT_EQ(refusal("run_graphify", args), expected) << steps;
  }
}

TEST_F(Graphify, TheToolIsFoundOnThePathOrInItsUsualPlaces) {
  if (is_regular_file("/usr/local/bin/graphify")) GTEST_SKIP() << "this machine has the tool in one of those places";
  // A failing `which` leaves only the usual places to search.
  sandbox.install_program("which", "exit 1");
  EXPECT_EQ(refusal("run_graphify", args), kNotFound);

  // The search accepts this file because it exists, so the refusal comes from starting it and not
  // from the search.
  sandbox.write("home/.cargo/bin/graphify", "not executable");
  EXPECT_EQ(refusal("run_graphify", args), "Falha ao executar graphify: Permission denied (os error 13)");

  // The file in `.cargo/bin` is still there, so this also shows that the answer of `which` goes
  // first. The script writes to stdout alone, and the empty stderr leaves the second space before
  // "found".
  sandbox.install_program("which", "echo " + sandbox.install_program("elsewhere", "echo -n found; exit 1"));
  EXPECT_EQ(refusal("run_graphify", args), "Erro ao executar graphify:  found");
}

TEST_F(Graphify, AFolderThatWasNeverGraphedAnswersNullWithoutRunningTheTool) {
  install_tool();
  EXPECT_EQ(call("get_graphify_graph", args), nullptr);
  EXPECT_EQ(call("get_graphify_html", args), nullptr);
  EXPECT_EQ(sandbox.read("runs"), "");
}

TEST_F(Graphify, ThePageIsExportedOnlyWhileItIsMissing) {
  // Only the presence of the graph matters here, as the page is exported without decoding it.
  sandbox.write(kGraphFile, "[[]]");
  install_tool("export) exit 1;;");
  // A failed export is answered with null and not with an error.
  EXPECT_EQ(call("get_graphify_html", args), nullptr);

  install_tool();
  // The failed export above was recorded too, so the record is cleared before counting.
  sandbox.write("runs", "");
  EXPECT_EQ(call("get_graphify_html", args), "<p>página</p>");
  EXPECT_EQ(call("get_graphify_html", args), "<p>página</p>");
  // Two calls leave one line: the second finds the page written by the first.
  EXPECT_EQ(sandbox.read("runs"), "export|html\n");
}

TEST_F(Graphify, UnreadableOutputsAreReported) {
  sandbox.write(kGraphFile, "{}");
  EXPECT_THAT(refusal("get_graphify_graph", args),
              StartsWith("Falha ao decodificar graph.json: missing field `nodes`"));
  // This byte fails the UTF-8 check, which comes before decoding, so the message speaks of
  // reading.
  sandbox.write(kGraphFile, "\xFF");
  EXPECT_THAT(refusal("get_graphify_graph", args), StartsWith("Falha ao ler graph.json: "));
  // A folder passes the existence test and fails only when it is read.
  sandbox.make_directory(kPageFile);
  EXPECT_EQ(refusal("get_graphify_html", args), "Falha ao ler graph.html: Is a directory (os error 21)");
}

TEST_F(Graphify, OutputsTooBigToDrawAreRefusedUnread) {
  for (const std::string_view file : {kGraphFile, kPageFile}) {
    sandbox.write(file, "");
    // One byte over the limit: 33,554,432 + 1. Resizing sets the length without the test having to
    // build the content.
    std::filesystem::resize_file(sandbox.path(file), (32 << 20) + 1);
  }
  EXPECT_EQ(refusal("get_graphify_graph", args),
            "graph.json tem mais de 32 MiB, mais do que a visualização do grafo desenha");
  EXPECT_EQ(refusal("get_graphify_html", args),
            "graph.html tem mais de 32 MiB, mais do que a visualização do grafo desenha");
}

TEST_F(Graphify, ThePathGuardCoversTheFolderAndWhatItsOutputsLinkTo) {
  for (const char* command : {"run_graphify", "get_graphify_graph", "get_graphify_html"}) {
    EXPECT_EQ(refusal(command, {{"folder", "/etc"}}), "Acesso negado: diretório de sistema protegido '/etc'")
        << command;
  }
  sandbox.link(kPageFile, sandbox.write("home/.ssh/id_rsa", "secret"));
  EXPECT_THAT(refusal("get_graphify_html", args), StartsWith("Acesso negado: arquivos sensíveis"));
  for (const char* secret : {"home/.git-credentials", "home/.pgpass", "home/.vault-token", "home/.kube/config",
                             "home/.config/gcloud/application_default_credentials.json"}) {
    // The links of the round before must go before new ones can take their names. Removing a link
    // leaves its target alone, and removing a missing file is no error, as with graph.json in the
    // first round.
    std::filesystem::remove(sandbox.path(kPageFile));
    std::filesystem::remove(sandbox.path(kGraphFile));
    sandbox.link(kPageFile, sandbox.write(secret, "secret"));
    sandbox.link(kGraphFile, sandbox.path(secret));
    EXPECT_THAT(refusal("get_graphify_html", args), StartsWith("Acesso negado: arquivos sensíveis")) << secret;
    EXPECT_THAT(refusal("get_graphify_graph", args), StartsWith("Acesso negado: arquivos sensíveis")) << secret;
  }
}

}  // namespace
}  // namespace velmora::workspace
