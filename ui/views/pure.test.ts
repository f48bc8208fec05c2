import { describe, expect, it } from "vitest";
import { appendPaths, buildPrompt, chatModel, contextBlocks, countContextBlocks, searchQuery } from "./chatContext";
import { type FileTreeNode, parseStoredTabs, resolveEditorPath, sortEntries, tabLabel } from "./editorPaths";
import {
  communityColor,
  communityList,
  edgeWidth,
  highlightNodes,
  layoutFileTree,
  networkData,
  nodeSize,
  uniqueNodes,
} from "./graphModel";

describe("the chat's search and prompt", () => {
  it.each([
    ["um  dois   tres quatro cinco seis sete", "um dois tres quatro cinco"],
    ["  um dois tres quatro cinco seis", " um dois tres quatro"],
    ["sozinho", "sozinho"],
  ])("searches %j for %j", (text, query) => expect(searchQuery(text)).toBe(query));

  it("builds one block per hit and counts them", () => {
    const context = contextBlocks([
      { path: "src/a.ts", snippet: "export const a = 1;" },
      { path: "README.md", snippet: "# Título" },
    ]);
    expect(context).toBe("--- src/a.ts ---\nexport const a = 1;\n\n--- README.md ---\n# Título");
    expect(countContextBlocks(context)).toBe(2);
    expect(countContextBlocks("texto sem cabeçalho")).toBe(1);
  });

  it("adds the context and the pinned files to the prompt", () => {
    expect(buildPrompt("Oi", "--- a ---\nx", ["/p/a.ts", "/p/b.ts"])).toBe(
      "Oi\nContexto injetado:\n--- a ---\nx\n[ARQUIVOS FIXADOS NO CONTEXTO]:\n/p/a.ts\n/p/b.ts",
    );
    expect(buildPrompt("Oi", "", [])).toBe("Oi");
  });

  it.each([
    ["", "default"],
    ["default", "default"],
    ["claude-opus-4.1", "claude-opus-4.1"],
    ["x; rm -rf / $(id)", "xrm-rf/id"],
  ])("cleans the model %j to %j", (model, cleaned) => expect(chatModel(model)).toBe(cleaned));

  it("quotes dropped paths with blanks, not chosen ones", () => {
    expect(appendPaths("veja", ["/tmp/my notes.txt", "/tmp/a.txt"], true)).toBe('veja "/tmp/my notes.txt" /tmp/a.txt');
    expect(appendPaths("", ["/tmp/my notes.txt"], false)).toBe("/tmp/my notes.txt");
  });
});

describe("editor paths", () => {
  it.each([
    ["", "/p", null],
    ["/abs/a.ts", "/p", "/abs/a.ts"],
    ["C:\\x\\a.ts", "/p", "C:\\x\\a.ts"],
    ["src/a.ts", "/p/", "/p/src/a.ts"],
    ["src/a.ts", "C:\\p\\", "C:\\p/src/a.ts"],
    ["src/a.ts", ".", "src/a.ts"],
    ["src/a.ts", "", "src/a.ts"],
  ])("resolves %j in %j to %j", (file, folder, path) => expect(resolveEditorPath(file, folder)).toBe(path));

  it.each([
    ["/p/src/a.ts", "a.ts"],
    ["C:\\p\\a.ts", "a.ts"],
    ["/p/dir/", "/p/dir/"],
  ])("labels %j as %j", (path, label) => expect(tabLabel(path)).toBe(label));

  it("lists directories first, each group by name", () => {
    const entry = (name: string, is_dir: boolean): FileTreeNode => ({
      name,
      path: `/p/${name}`,
      is_dir,
      children: null,
    });
    const sorted = sortEntries([entry("b.ts", false), entry("src", true), entry("a.ts", false), entry("app", true)]);
    expect(sorted.map((e) => e.name)).toEqual(["app", "src", "a.ts", "b.ts"]);
  });

  it("restores stored tabs only from an array", () => {
    expect(parseStoredTabs(null)).toBeUndefined();
    expect(parseStoredTabs('{"path":"/a"}')).toEqual([]);
    expect(parseStoredTabs('[{"path":"/p/a.ts"},{"path":"/p/b.ts","label":"B"},{"label":"x"}]')).toEqual([
      { path: "/p/a.ts", label: "a.ts" },
      { path: "/p/b.ts", label: "B" },
    ]);
  });
});

describe("the file tree's layout", () => {
  const file = (path: string): FileTreeNode => ({ name: path.split("/").pop()!, path, is_dir: false, children: null });
  const dir = (path: string, children: FileTreeNode[] | null): FileTreeNode => ({
    name: path.split("/").pop()!,
    path,
    is_dir: true,
    children,
  });

  it("puts folders first, rows 50 apart, parents at their children's midpoint, 240 px a level", () => {
    const root = dir("/p", [
      file("/p/z.ts"),
      dir("/p/src", [file("/p/src/b.ts"), file("/p/src/a.ts")]),
      dir("/p/empty", []),
    ]);
    const { nodes, edges } = layoutFileTree(root);
    const at = Object.fromEntries(nodes.map((n) => [n.id, [n.position.x, n.position.y, n.data.label]]));
    expect(at).toEqual({
      "/p": [0, 75, "📦 p"],
      "/p/empty": [240, 0, "📁 empty"],
      "/p/src": [240, 75, "📂 src"],
      "/p/src/a.ts": [480, 50, "📄 a.ts"],
      "/p/src/b.ts": [480, 100, "📄 b.ts"],
      "/p/z.ts": [240, 150, "📄 z.ts"],
    });
    expect(edges.map((e) => e.id)).toContain("e-/p/src->/p/src/a.ts");
    expect(edges).toHaveLength(5);
  });

  it("counts and highlights a padded filter like the trimmed one", () => {
    const { nodes, edges } = layoutFileTree(dir("/p", [file("/p/app.ts"), file("/p/main.ts")]));
    const padded = highlightNodes(nodes, edges, "  APP ", null);
    expect(padded.matches).toBe(1);
    expect(padded).toEqual(highlightNodes(nodes, edges, "app", null));
    const app = padded.nodes.find((n) => n.id === "/p/app.ts")!;
    expect(app.style).toMatchObject({ opacity: 1, border: "2px solid #00D7E8" });
    expect(padded.nodes.find((n) => n.id === "/p/main.ts")!.style).toMatchObject({ opacity: 0.2 });
  });
});

describe("the semantic graph", () => {
  it.each([
    [0, 4],
    [10, 10.5],
    [40, 22],
  ])("a node of degree %d has size %d", (degree, size) => expect(nodeSize(degree)).toBe(size));

  it.each([
    [10, 2.5],
    [0.1, 0.4],
    [0, 1],
    [undefined, 1],
    [1.7, 1.7],
  ])("an edge of weight %j is %d wide", (weight, width) => expect(edgeWidth(weight)).toBe(width));

  it("keeps the first of repeated ids and colours nodes without a community like the legend", () => {
    const graph = {
      nodes: [
        { id: "a", label: "<img src=x onerror=alert(1)>", source_file: "src/a.ts" },
        { id: "a", label: "again" },
        { id: "b", label: "b", community: 3, community_name: "Core" },
      ],
      links: [{ source: "a", target: "b", weight: 7 }],
    };
    const { nodes, edges } = networkData(graph);
    expect(nodes.map((n) => n.id)).toEqual(["a", "b"]);
    expect(nodes[0]).toMatchObject({ title: "<img src=x onerror=alert(1)>\nsrc/a.ts", community: -1, size: 4.65 });
    expect(edges[0]).toMatchObject({ from: "a", to: "b", width: 2.5, title: "references" });

    const legend = communityList(uniqueNodes(graph.nodes));
    expect(legend).toEqual([
      { community: -1, name: "Community -1", count: 1 },
      { community: 3, name: "Core", count: 1 },
    ]);
    expect(nodes[0].color).toBe(communityColor(legend[0].community));
  });

  it("sorts communities by size, ties in order of appearance", () => {
    const nodes = [1, 2, 2, 3, 3, 1, 4].map((community, i) => ({ id: `${i}`, label: `${i}`, community }));
    expect(communityList(nodes).map((c) => [c.community, c.count])).toEqual([
      [1, 2],
      [2, 2],
      [3, 2],
      [4, 1],
    ]);
  });
});
