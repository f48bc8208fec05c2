// The interface's folders form layers (app/ is the foundation): a module imports only from its own folder's layer or the layers below it, the
// views never from one another, and no two folders import each other, directly or around a circle.
import { expect, test } from "vitest";
import { allImports, resolveLocal, SOURCES } from "../app/testing/sources";

/** From the bottom up; folders of one layer do not import each other. */
const LAYERS = [["app"], ["squads"], ["cockpit", "views", "office"], ["shell"]];
const layerOf = (file: string) => LAYERS.findIndex((layer) => layer.includes(file.split("/")[0]));

/** Each import between two files of different folders, as [from, to]. */
function crossings(): [string, string][] {
  const found: [string, string][] = [];
  for (const [file, source] of Object.entries(SOURCES)) {
    for (const specifier of allImports(source)) {
      if (!specifier.startsWith(".")) continue;
      const target = resolveLocal(file, specifier);
      if (target && dirname(target) !== dirname(file)) found.push([file, target]);
    }
  }
  return found;
}
const dirname = (file: string) => file.slice(0, file.lastIndexOf("/"));

test("every folder of the interface belongs to a layer", () => {
  expect(Object.keys(SOURCES).filter((file) => layerOf(file) < 0)).toEqual([]);
});

test("imports point down the layers, and never from one view to another", () => {
  const upward = crossings().filter(([from, to]) => {
    const [a, b] = [from.split("/")[0], to.split("/")[0]];
    return a !== b && layerOf(to) >= layerOf(from);
  });
  expect(upward.map(([from, to]) => `${from} → ${to}`)).toEqual([]);
});

test("no two folders import each other, directly or around a circle", () => {
  const edges = new Map<string, Set<string>>();
  for (const [from, to] of crossings()) {
    const [a, b] = [dirname(from), dirname(to)];
    if (!edges.has(a)) edges.set(a, new Set());
    edges.get(a)!.add(b);
  }
  const circles: string[] = [];
  const state = new Map<string, "open" | "done">();
  const visit = (folder: string, path: string[]) => {
    if (state.get(folder) === "done") return;
    if (state.get(folder) === "open") {
      circles.push([...path.slice(path.indexOf(folder)), folder].join(" → "));
      return;
    }
    state.set(folder, "open");
    for (const next of edges.get(folder) ?? []) visit(next, [...path, folder]);
    state.set(folder, "done");
  };
  for (const folder of edges.keys()) visit(folder, []);
  expect(circles).toEqual([]);
});
