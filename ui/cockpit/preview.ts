export const DEFAULT_PREVIEW_PORT = "5173";

/** A decimal port from 1 to 65535 written without extra digits; anything else gives the default. */
export function sanitizePort(text: string): string {
  const trimmed = text.trim();
  const port = Number.parseInt(trimmed, 10);
  return port >= 1 && port <= 65535 && String(port) === trimmed ? trimmed : DEFAULT_PREVIEW_PORT;
}

/** Frames are allowed only by host name, never by the numeric loopback address. */
export function previewAddress(port: string, path: string): string {
  return `http://localhost:${sanitizePort(port)}${path.startsWith("/") ? path : `/${path}`}`;
}
