// vis-network from the application's own bundle, loaded once, the first time a graph is drawn.
let loading: Promise<typeof import("vis-network/standalone")> | null = null;

export function loadVisNetwork(): Promise<typeof import("vis-network/standalone")> {
  loading ??= import("vis-network/standalone").catch((error) => {
    loading = null;
    throw error;
  });
  return loading;
}
