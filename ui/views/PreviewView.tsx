// The Preview tab: the project's page, live, in a frame, with the server's state, port, route and device width.

import { DEVICES, PreviewBar, type PreviewViewProps } from "./PreviewBar";
import { PREVIEW_FRAME_SANDBOX, previewFrameAddress } from "./previewAddress";
import { startsDevScript } from "./useDevServer";

export type { PreviewDevice, PreviewViewProps } from "./PreviewBar";

export function PreviewView(props: PreviewViewProps) {
  const { serverInfo, isServerActive, isStartingServer, previewPort, previewPath, previewReloadKey } = props;
  // Opening the tab starts only the static server; the project's own code runs on the user's click alone.
  const waitsForStart = !isServerActive && !isStartingServer && serverInfo !== null && startsDevScript(serverInfo);
  const frameWidth = DEVICES.find(({ device }) => device === props.previewDevice)?.width ?? "100%";

  return (
    <div className="flex h-full min-h-0 flex-col bg-pane">
      <PreviewBar {...props} />
      {waitsForStart && (
        <p
          data-testid="preview-dev-script-hint"
          className="shrink-0 border-b border-amber-500/30 bg-amber-500/10 px-4 py-2 text-xs text-amber-200"
        >
          O script dev deste projeto (npm run dev) só é executado quando você pressiona "Iniciar".
        </p>
      )}
      <div className="flex min-h-0 flex-1 justify-center overflow-auto bg-pane p-4">
        <div
          className="h-full max-w-full overflow-hidden rounded-lg bg-white shadow-2xl transition-[width] duration-300"
          style={{ width: frameWidth }}
        >
          {/* Built again, too, when the server comes up: a frame that loaded before it shows only an error page. */}
          <iframe
            key={`${previewReloadKey}-${isServerActive}`}
            title="Live App Preview"
            src={previewFrameAddress(previewPort, previewPath)}
            sandbox={PREVIEW_FRAME_SANDBOX}
            className="h-full w-full border-0"
          />
        </div>
      </div>
    </div>
  );
}
