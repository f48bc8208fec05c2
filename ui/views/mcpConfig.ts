// What the MCP manager shows of a project's .mcp.json: the text itself, with the servers' env values hidden.

export const DEFAULT_MCP_CONFIG = JSON.stringify({ mcpServers: {} }, null, 2);
export const MASK = "••••••••";

/** The back end's text for a file that does not exist, the one read failure that means "no configuration yet". */
export function isMissingFile(error: unknown): boolean {
  const text = String(error);
  return text.includes("(os error 2)") || /No such file or directory/i.test(text);
}

/**
 * The configuration with every text value under a server's `env` replaced by the mask, or null when there is
 * nothing to hide (no env value, or text that is no JSON).
 */
export function maskEnvValues(text: string): string | null {
  let config: unknown;
  try {
    config = JSON.parse(text);
  } catch {
    return null;
  }
  const servers = (config as { mcpServers?: unknown } | null)?.mcpServers;
  if (typeof servers !== "object" || servers === null || Array.isArray(servers)) return null;
  let masked = false;
  for (const entry of Object.values(servers)) {
    const env = (entry as { env?: unknown } | null)?.env;
    if (typeof env !== "object" || env === null || Array.isArray(env)) continue;
    for (const key of Object.keys(env)) {
      if (typeof (env as Record<string, unknown>)[key] === "string") {
        (env as Record<string, unknown>)[key] = MASK;
        masked = true;
      }
    }
  }
  return masked ? JSON.stringify(config, null, 2) : null;
}
