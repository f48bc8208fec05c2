// A stand-in for the MCP manager, replaced whole by its own module.
export function McpManagerModal(_: { folder: string; onClose: () => void }) {
  return null;
}
