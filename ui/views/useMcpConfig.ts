// The folder's .mcp.json as the MCP manager edits it: read once per folder, saved as the real text, never the masked one.
import { useEffect, useState } from "react";
import { invoke } from "../app/bridge";
import { toast } from "../app/components";
import { DEFAULT_MCP_CONFIG, isMissingFile } from "./mcpConfig";

export type Loaded = { state: "loading" } | { state: "ready" } | { state: "failed"; error: string };

function useLoadedConfig(folder: string, setRevealed: (revealed: boolean) => void) {
  const [content, setContent] = useState("");
  const [loaded, setLoaded] = useState<Loaded>({ state: "loading" });

  useEffect(() => {
    let live = true;
    setLoaded({ state: "loading" });
    setRevealed(false);
    invoke("read_mcp_config", { folder })
      .then((text) => {
        if (!live) return;
        setContent(typeof text === "string" ? text : DEFAULT_MCP_CONFIG);
        setLoaded({ state: "ready" });
      })
      .catch((error) => {
        if (!live) return;
        if (isMissingFile(error)) {
          setContent(DEFAULT_MCP_CONFIG);
          setLoaded({ state: "ready" });
        } else {
          // Saving now would replace the user's configuration with whatever the box holds.
          setContent("");
          setLoaded({ state: "failed", error: String(error) });
        }
      });
    return () => {
      live = false;
    };
  }, [folder, setRevealed]);

  return { content, setContent, loaded };
}

export function useMcpConfig(folder: string) {
  const [revealed, setRevealed] = useState(false);
  const { content, setContent, loaded } = useLoadedConfig(folder, setRevealed);
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);

  useEffect(() => {
    if (!saved) return;
    const timer = window.setTimeout(() => setSaved(false), 2000);
    return () => window.clearTimeout(timer);
  }, [saved]);

  const validFolder = folder.trim() !== "" && folder.trim() !== ".";

  const save = async () => {
    if (!validFolder) {
      toast.error("Selecione um projeto válido para salvar a configuração MCP.");
      return;
    }
    if (loaded.state !== "ready") return;
    // Each save replaces what the last one said: a failure never stands beside an earlier success.
    setSaved(false);
    setSaving(true);
    try {
      // The real text, never the masked view of it.
      await invoke("write_mcp_config", { folder, config: content });
      setSaved(true);
    } catch (error) {
      toast(String(error));
    } finally {
      setSaving(false);
    }
  };

  const canSave = validFolder && loaded.state === "ready" && !saving;
  return { content, setContent, loaded, revealed, setRevealed, saved, canSave, save };
}
