// Input for interactive agents' terminals: keys, pastes and files dropped on the window.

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

interface Queue {
  /** Input not sent yet, in the order it was given. */
  buffered: string;
  waiting: { resolve: () => void; reject: (error: unknown) => void }[];
}

/** Sessions with a write under way. */
const queues = new Map<string, Queue>();

/**
 * Writes to a session in the order of the calls. The back end may run two writes at the same time, so each waits for
 * the one before; what comes meanwhile goes in one write after it. Resolves when the input has been written.
 */
export function writeToAgent(id: string, input: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const queued = queues.get(id);
    if (queued) {
      queued.buffered += input;
      queued.waiting.push({ resolve, reject });
      return;
    }
    const queue: Queue = { buffered: input, waiting: [{ resolve, reject }] };
    queues.set(id, queue);
    void drain(id, queue);
  });
}

async function drain(id: string, queue: Queue) {
  while (queue.buffered) {
    const { buffered: input, waiting } = queue;
    queue.buffered = "";
    queue.waiting = [];
    try {
      await invoke("write_to_agent", { id, input });
      waiting.forEach(({ resolve }) => resolve());
    } catch (error) {
      waiting.forEach(({ reject }) => reject(error));
    }
  }
  queues.delete(id);
}

/** Pasted as the emulator would: bracketed when the program asked for it, so that it cannot submit anything. */
export function pasteIntoAgent(id: string, text: string): Promise<void> {
  const bracketed = emulators.get(id)?.bracketedPaste ?? false;
  return writeToAgent(id, bracketed ? `\x1b[200~${text}\x1b[201~` : text);
}
