import { Toaster } from "sonner";

/** The toast area at the bottom right; the root mounts it once. */
export function AppToaster() {
  return (
    <Toaster
      position="bottom-right"
      theme="dark"
      toastOptions={{
        style: { background: "#161b22", color: "#ffffff", border: "1px solid #30363d" },
      }}
    />
  );
}
