import { Toaster } from "sonner";

/**
 * The toast area, which the root mounts once: over the header's left end, where the logo and the title are. Every view
 * keeps its controls elsewhere (a dialog's save at its bottom right, the chat's send, the editor's save at the top
 * right), so no toast covers the control that the user needs next. Toasts are compact, so that two lines still fit in
 * the header's height, and a stack of them shows only thin edges below the newest.
 */
export function AppToaster() {
  return (
    <Toaster
      position="top-left"
      offset={{ top: 2, left: 8 }}
      gap={6}
      theme="dark"
      toastOptions={{
        style: { background: "#161b22", color: "#ffffff", border: "1px solid #30363d", padding: "8px 14px" },
      }}
    />
  );
}
