// A stand-in for the preview view, replaced whole by its own module.
import { ViewPlaceholder } from "../app/stubs";
import type { DevServer } from "./useDevServer";

export type PreviewDevice = "desktop" | "tablet" | "mobile";

export interface PreviewViewProps extends Pick<
  DevServer,
  "serverInfo" | "isServerActive" | "isStartingServer" | "startServer" | "stopServer"
> {
  previewPort: string;
  setPreviewPort: (port: string) => void;
  previewPath: string;
  setPreviewPath: (path: string) => void;
  previewReloadKey: number;
  reloadPreview: () => void;
  previewDevice: PreviewDevice;
  setPreviewDevice: (device: PreviewDevice) => void;
}

export function PreviewView(_: PreviewViewProps) {
  return <ViewPlaceholder name="Preview" />;
}
