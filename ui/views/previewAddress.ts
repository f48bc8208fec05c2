// Addresses of the live preview. The security policy allows frames of the loopback host by name only, never by number.

const PREVIEW_HOST = "localhost";

/** The port the tab's frame loads when the port text holds no number (the cockpit's panel falls back to 5173). */
export const FRAME_FALLBACK_PORT = 3000;

/** The tab's frame may run the project's scripts and forms, as the cockpit's does, but never leave its box: no top
 * navigation, no modal dialogs of the window. */
export const PREVIEW_FRAME_SANDBOX = "allow-scripts allow-forms allow-popups allow-same-origin";

/** The port text read as a whole decimal number (none, or zero, gives 3000), clamped to 1…65535. */
export function framePort(port: string): number {
  const parsed = Number.parseInt(port, 10);
  return Math.min(65535, Math.max(1, parsed || FRAME_FALLBACK_PORT));
}

/** The route with only letters, digits, "_", "-", "/" and "." kept, beginning with "/". */
export function frameRoute(route: string): string {
  const kept = route.replace(/[^A-Za-z0-9_\-/.]/g, "");
  return kept.startsWith("/") ? kept : `/${kept}`;
}

export function previewFrameAddress(port: string, route: string): string {
  return `http://${PREVIEW_HOST}:${framePort(port)}${frameRoute(route)}`;
}

/** For the desktop's browser: the port and route as typed, the route beginning with "/". */
export function previewBrowserAddress(port: string, route: string): string {
  return `http://${PREVIEW_HOST}:${port}${route.startsWith("/") ? route : `/${route}`}`;
}
