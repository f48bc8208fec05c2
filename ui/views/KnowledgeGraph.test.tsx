import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { installFakeBridge, settle } from "../app/testing/fakeBridge";
import { recordToasts } from "../app/testing/toasts";
import { communityPalette, type GraphifyGraph, MAX_NETWORK_NODES } from "./graphModel";
import { KnowledgeGraph } from "./KnowledgeGraph";
// Loaded up front, so that the view's lazy import is quick even on a busy machine.
import "./GraphifyNetworkView";

// The canvas draws its nodes as buttons; the network records what it was built with.
vi.mock("./FileTreeCanvas", () => ({
  default: ({
    nodes,
    onNodeClick,
  }: {
    nodes: { id: string; data: { label: string } }[];
    onNodeClick: (n: unknown) => void;
  }) => (
    <div data-testid="tree-canvas">
      {nodes.map((node) => (
        <button type="button" key={node.id} onClick={() => onNodeClick(node)}>
          {node.data.label}
        </button>
      ))}
    </div>
  ),
}));

const vis = vi.hoisted(() => ({
  built: [] as { nodes: Record<string, unknown>[]; edges: Record<string, unknown>[]; destroyed: boolean }[],
  failure: null as unknown,
}));
vi.mock("./visNetwork", () => {
  class DataSet {
    items: Record<string, unknown>[];
    constructor(items: Record<string, unknown>[]) {
      this.items = items;
    }
    update() {}
  }
  class Network {
    record: (typeof vis.built)[number];
    constructor(_: HTMLElement, data: { nodes: DataSet; edges: DataSet }) {
      if (new Set(data.nodes.items.map((n) => n.id)).size !== data.nodes.items.length)
        throw new Error("id already exists");
      this.record = { nodes: data.nodes.items, edges: data.edges.items, destroyed: false };
      vis.built.push(this.record);
    }
    on() {}
    once() {}
    destroy() {
      this.record.destroyed = true;
    }
  }
  return { loadVisNetwork: () => (vis.failure ? Promise.reject(vis.failure) : Promise.resolve({ Network, DataSet })) };
});

beforeEach(() => {
  vis.built.length = 0;
  vis.failure = null;
});
afterEach(cleanup);

const entry = (path: string, is_dir: boolean) => ({ name: path.split("/").pop()!, path, is_dir, children: null });

test("a folder without a graph opens as its tree: directories first, expanded on a click, files opened", async () => {
  const bridge = installFakeBridge();
  bridge.answer("read_dir", ({ path }) =>
    path === "/p"
      ? [entry("/p/z.ts", false), entry("/p/src", true)]
      : path === "/p/src"
        ? [entry("/p/src/a.ts", false)]
        : [],
  );
  const opened = vi.fn();
  render(<KnowledgeGraph folder="/p" onNodeClick={opened} />);
  const canvas = await screen.findByTestId("tree-canvas");
  await waitFor(() =>
    expect([...canvas.querySelectorAll("button")].map((b) => b.textContent)).toEqual(["📦 p", "📁 src", "📄 z.ts"]),
  );
  expect(bridge.lastArgsOf("read_dir")).toEqual({ path: "/p", root: "/p", depth: 1 });
  expect(screen.getByText("| 3 nós")).toBeTruthy();

  fireEvent.click(screen.getByText("📁 src"));
  fireEvent.click(await screen.findByText("📄 a.ts"));
  expect(opened).toHaveBeenCalledWith("/p/src/a.ts");

  bridge.clearCalls();
  fireEvent.click(screen.getByText("📂 src"));
  await screen.findByText("📁 src");
  expect(bridge.commands()).toEqual([]);
});

test("a fast folder change shows only the last folder's graph or tree", async () => {
  const bridge = installFakeBridge();
  const graphs = bridge.hold("get_graphify_graph");
  bridge.answer("read_dir", ({ path }) => [entry(`${path}/only-${path.slice(1)}.ts`, false)]);
  const { rerender } = render(<KnowledgeGraph folder="/a" onNodeClick={() => {}} />);
  expect(await graphs.called()).toEqual({ folder: "/a" });
  rerender(<KnowledgeGraph folder="/b" onNodeClick={() => {}} />);
  expect(await graphs.called()).toEqual({ folder: "/b" });

  act(() => graphs.resolve({ nodes: [{ id: "x", label: "from a" }], edges: [] }));
  act(() => graphs.resolve(null));
  await screen.findByText("📄 only-b.ts");
  await settle();
  expect(vis.built).toEqual([]);
  expect(bridge.argsOf("read_dir").map((args) => args.path)).toEqual(["/b"]);
});

test("a listing that fails shows the error state, and retrying reads again", async () => {
  const bridge = installFakeBridge();
  bridge.fail("read_dir", "Permission denied (os error 13)");
  vi.spyOn(console, "error").mockImplementation(() => {});
  render(<KnowledgeGraph folder="/p" onNodeClick={() => {}} />);
  expect((await screen.findByTestId("graph-error-state")).textContent).toContain("Permission denied (os error 13)");
  bridge.answer("read_dir", [entry("/p/a.ts", false)]);
  fireEvent.click(screen.getByTestId("graph-retry-btn"));
  await screen.findByText("📄 a.ts");
});

test("the network drops repeated ids, keeps tooltips as text, and colours the legend like its nodes", async () => {
  const graph: GraphifyGraph = {
    nodes: [
      { id: "a", label: '<img src=x onerror="window.hit=1">', source_file: "src/a.ts" },
      { id: "a", label: "second a" },
      { id: "b", label: "b", community: 2, community_name: "Core" },
    ],
    links: [{ source: "a", target: "b" }],
  };
  installFakeBridge().answer("get_graphify_graph", graph);
  render(<KnowledgeGraph folder="/p" onNodeClick={() => {}} />);
  await screen.findByText("2 nodes · 1 edges · 2 communities");
  await waitFor(() => expect(vis.built).toHaveLength(1));
  const [network] = vis.built;
  expect(network.nodes.map((node) => [node.id, node.title])).toEqual([
    ["a", '<img src=x onerror="window.hit=1">\nsrc/a.ts'],
    ["b", "b\n"],
  ]);
  expect(network.nodes[0].color).toBe(communityPalette[1]);
  const swatch = document.createElement("span");
  swatch.style.background = network.nodes[0].color as string;
  expect(screen.getByTestId("community-swatch--1").style.background).toBe(swatch.style.background);
  expect([...document.querySelectorAll("label")].map((row) => row.textContent)).toEqual(["Community -11", "Core1"]);
  expect(document.querySelector("img")).toBeNull();
});

test("a graph beyond the bound offers the tree; a network that cannot be built says so", async () => {
  const nodes = Array.from({ length: MAX_NETWORK_NODES + 1 }, (_, i) => ({ id: `n${i}`, label: `n${i}` }));
  const bridge = installFakeBridge().answer("get_graphify_graph", { nodes, edges: [] });
  bridge.answer("read_dir", [entry("/p/a.ts", false)]);
  const { unmount } = render(<KnowledgeGraph folder="/p" onNodeClick={() => {}} />);
  fireEvent.click(await screen.findByRole("button", { name: "Ver Árvore de Arquivos" }));
  await screen.findByText("📄 a.ts");
  expect(vis.built).toEqual([]);
  unmount();

  vi.spyOn(console, "error").mockImplementation(() => {});
  vis.failure = new Error("vis-network load failed");
  bridge.answer("get_graphify_graph", { nodes: [{ id: "a", label: "a" }], edges: [] });
  render(<KnowledgeGraph folder="/p" onNodeClick={() => {}} />);
  expect((await screen.findByTestId("graphify-network-error")).textContent).toBe(
    "Falha ao desenhar o grafo: vis-network load failed",
  );
  expect(screen.queryByText("Carregando Graphify...")).toBeNull();
});

test("a graph that cannot be loaded leaves the tree, and says why until a graph is drawn", async () => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  const bridge = installFakeBridge();
  bridge.fail("get_graphify_graph", "graph.json tem mais de 32 MiB, mais do que a visualização do grafo desenha");
  bridge.answer("read_dir", [entry("/p/a.ts", false)]);
  render(<KnowledgeGraph folder="/p" onNodeClick={() => {}} />);
  await screen.findByText("📄 a.ts");
  expect(screen.getByTestId("graph-load-notice").textContent).toBe(
    "Grafo não carregado: graph.json tem mais de 32 MiB, mais do que a visualização do grafo desenha",
  );

  bridge.answer("run_graphify", { success: true, message: "Grafo gerado: 1 nós e 0 arestas." });
  bridge.answer("get_graphify_graph", { nodes: [{ id: "a", label: "a" }], edges: [] });
  fireEvent.click(screen.getByTestId("run-graphify-btn"));
  await screen.findByText("1 nodes · 0 edges · 1 communities");
  expect(screen.queryByTestId("graph-load-notice")).toBeNull();
});

test("regenerating shows the tool's message and draws the new graph; a failure is an error toast", async () => {
  const bridge = installFakeBridge();
  const toasts = recordToasts();
  bridge.answer("read_dir", [entry("/p/a.ts", false)]);
  render(<KnowledgeGraph folder="/p" onNodeClick={() => {}} />);
  await screen.findByText("📄 a.ts");
  bridge.answer("run_graphify", { success: true, message: "Grafo gerado: 1 nós e 0 arestas." });
  bridge.answer("get_graphify_graph", { nodes: [{ id: "a", label: "a" }], edges: [] });
  fireEvent.click(screen.getByTestId("run-graphify-btn"));
  await screen.findByText("1 nodes · 0 edges · 1 communities");
  expect(toasts.map((t) => [t.kind, t.text, t.options.id])).toEqual([
    ["loading", "Executando Graphify AST extract & cluster...", "graphify-run"],
    ["success", "Grafo gerado: 1 nós e 0 arestas.", "graphify-run"],
  ]);

  bridge.fail("run_graphify", "Binário 'graphify' não encontrado. Instale-o no PATH ou em ~/.local/bin/graphify.");
  fireEvent.click(screen.getByTestId("run-graphify-btn"));
  await waitFor(() =>
    expect(toasts.texts("error")).toEqual([
      "Erro ao gerar grafo Graphify: Binário 'graphify' não encontrado. Instale-o no PATH ou em ~/.local/bin/graphify.",
    ]),
  );
});
