import { AppErrorBoundary } from "./AppErrorBoundary";
import { AppProvider } from "../app/AppContext";
import { AppShell } from "./AppShell";
import { AppToaster } from "../app/components/AppToaster";

/** The root, from the outside in: the error boundary, the state provider, the shell; the toast area beside it. */
export function App() {
  return (
    <AppErrorBoundary>
      <AppProvider>
        <AppShell />
        <AppToaster />
      </AppProvider>
    </AppErrorBoundary>
  );
}
