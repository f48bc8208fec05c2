// Typing text into an interactive agent's terminal from outside it (files dropped on the window).

import { invoke } from "../app/bridge";
import type { Emulator } from "./emulator";

/** The emulators of the running sessions, by session id. */
const emulators = new Map<string, Emulator | null>();

export function registerTerminal(id: string, emulator: Emulator | null): () => void {
  emulators.set(id, emulator);
  return () => {
    if (emulators.get(id) === emulator) emulators.delete(id);
  };
}

/** Pasted as the emulator would: bracketed when the program asked for it, so that it cannot submit anything. */
export async function pasteIntoAgent(id: string, text: string): Promise<void> {
  const bracketed = emulators.get(id)?.bracketedPaste ?? false;
  await invoke("write_to_agent", { id, input: bracketed ? `\x1b[200~${text}\x1b[201~` : text });
}
