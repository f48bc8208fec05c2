/*
 * Checks the decoder by writing its result back as JSON and comparing the text, so that one
 * comparison covers every field. Refusals are checked by the start of their message: the reason,
 * the field and the line.
 */
#include "workspace/graph_file.hpp"

#include <gmock/gmock.h>

#include <boost/json/value_from.hpp>

#include "base/json.hpp"
#include "base/text.hpp"
#include "support/sandbox.hpp"

namespace velmora::workspace {
namespace {

std::string written_back(std::string_view text) { return to_json_text(json::value_from(decode_graph(text))); }

TEST(GraphFile, EveryFormOfAGraphReadsTheSame) {
  // This is exactly what written_back produces, with all fields in declared order and no spaces,
  // so it serves both as input and as the expected output.
  constexpr std::string_view kWritten =
      R"({"nodes":[{"id":"a","label":"A","file_type":"code","source_file":"a.ts","source_location":"L1",)"
      R"("community":-3,"community_name":"núcleo"}],)"
      R"("edges":[{"source":"a","target":"b","relation":"calls","confidence":"EXTRACTED","weight":2.0}]})";
  // The second form uses `links`, reversed keys, an escaped `id` and unknown keys, some repeated
  // and one holding a `nodes` of its own; none of these may disturb the result. The third uses
  // arrays throughout, where position replaces the keys.
  const std::string_view forms[] = {
      kWritten,
      R"( {"links": [{"weight": 2, "confidence": "EXTRACTED", "relation": "calls", "target": "b", "source": "a"}],
           "graph": {"nodes": 1, "nodes": [[{"edges": "x"}], null]}, "": true, "": false,
           "nodes": [{"label": "A", "extra": {"id": 7}, "\u0069d": "a", "file_type": "code", "source_file": "a.ts",
                      "source_location": "L1", "community": -3, "community_name": "n\u00facleo"}]} )",
      R"([[["a", "A", "code", "a.ts", "L1", -3, "núcleo"]], [["a", "b", "calls", "EXTRACTED", 2e0]]])",
  };
  for (const std::string_view form : forms) EXPECT_EQ(written_back(form), kWritten) << form;
}

TEST(GraphFile, WhatIsAbsentIsWrittenAsNullOrEmpty) {
  EXPECT_EQ(written_back(R"({"nodes": [{"id": "", "label": "", "community": null, "file_type": null}],
                             "edges": [{"source": "x", "target": "y"}]})"),
            R"({"nodes":[{"id":"","label":"","file_type":null,"source_file":null,"source_location":null,)"
            R"("community":null,"community_name":null}],)"
            R"("edges":[{"source":"x","target":"y","relation":null,"confidence":null,"weight":null}]})");
  EXPECT_EQ(written_back(R"({"nodes": []})"), R"({"nodes":[],"edges":[]})");
  // The outer array is the graph and the inner one its empty node list; the edge list is left off
  // the end.
  EXPECT_EQ(written_back("[[]]"), R"({"nodes":[],"edges":[]})");
}

TEST(GraphFile, RefusalsNameTheFieldAndThePlace) {
  // An alias is reported under the field's main name, so two `links` are a duplicate of `edges`. A
  // null counts as a value too, which makes a second `community` a repetition. Forms may be mixed,
  // as in an array graph whose nodes are objects.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"nodes": [], "edges": [], "links": []})", "duplicate field `edges`"},
      {R"({"nodes": [], "links": [], "links": []})", "duplicate field `edges`"},
      {R"({"nodes": [], "nodes": []})", "duplicate field `nodes`"},
      {R"([[{"community": null, "community": 1}]])", "duplicate field `community`"},
      {R"({"edges": []})", "missing field `nodes`"},
      {R"([[{"id": "a"}]])", "missing field `label`"},
      {R"([[], [{"source": "a"}]])", "missing field `target`"},
      {R"([])", "missing field `nodes`"},
      {R"([[["a", "A"]]])", "missing field `file_type`"},
      {R"([[], [], []])", "extra element after field `edges`"},
      {R"("graph")", "unexpected string in `graph`"},
      {R"({"nodes": {}})", "unexpected object in `nodes`"},
      {R"({"nodes": [null]})", "unexpected null in `nodes`"},
      {R"({"nodes": [], "edges": null})", "unexpected null in `edges`"},
      {R"([[{"id": 1}]])", "unexpected int64 in `id`"},
      {R"([[{"label": null}]])", "unexpected null in `label`"},
      {R"([[{"source_file": ["a"]}]])", "unexpected array in `source_file`"},
      {R"([[{"community": 2.5}]])", "unexpected double in `community`"},
      {R"([[{"community": 1e2}]])", "unexpected double in `community`"},
      {R"([[{"community": 9223372036854775808}]])", "unexpected uint64 in `community`"},
      {R"([[], [{"weight": "1"}]])", "unexpected string in `weight`"},
      {R"({"nodes": []} {})", "extra data"},
  };
  for (const auto& [text, reason] : cases) {
    const std::string on_second_line = concat("\n", text);
    EXPECT_THAT(test::error_of([&] { decode_graph(on_second_line); }),
                testing::StartsWith(concat(reason, " at line 2 column ")))
        << text;
  }
}

}  // namespace
}  // namespace velmora::workspace
