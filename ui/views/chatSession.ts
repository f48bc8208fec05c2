// The Redazir conversation as the page holds it. A send lives here rather than in the view: the view is mounted only
// while its tab is shown, and a send under way must neither be lost nor doubled when the user leaves and comes back.
import { invoke, listen, type Unlisten } from "../app/bridge";
import type { ChatMessage } from "../app/commands";
import { buildPrompt, chatModel, contextBlocks, critiquePrompt, searchQuery } from "./chatContext";

export type { ChatMessage } from "../app/commands";

export interface ChatState {
  messages: ChatMessage[];
  /** An answer is under way. */
  waiting: boolean;
  /** The answer received so far. */
  streamed: string;
  /** The workspace context found for the last message. */
  context: string;
}

export interface ChatSettings {
  folder: string;
  model: string;
  effort: string;
  pinnedFiles: string[];
  arena: boolean;
}

const initial: ChatState = { messages: [], waiting: false, streamed: "", context: "" };
let state = initial;
const listeners = new Set<() => void>();

function update(change: Partial<ChatState>): void {
  state = { ...state, ...change };
  for (const listener of listeners) listener();
}

export const chatStore = {
  get: (): ChatState => state,
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => void listeners.delete(listener);
  },
  /** For tests: back to an empty conversation. */
  reset(): void {
    state = initial;
  },
};

async function reload(): Promise<void> {
  const messages = await invoke("get_chat_messages");
  update({ messages: Array.isArray(messages) ? messages : [] });
}

/** Loads the stored conversation; a failure is only logged. */
export async function loadMessages(): Promise<void> {
  try {
    await reload();
  } catch (error) {
    console.error("Falha ao carregar mensagens:", error);
  }
}

const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Sends one message and stores the answer (and, in the Arena, its critique). Does nothing for a blank text or while
 * another answer is under way.
 */
export async function sendChat(text: string, settings: ChatSettings): Promise<void> {
  if (!text.trim() || state.waiting) return;
  // Taken before anything is awaited: a second send in the meantime finds it.
  update({ waiting: true, streamed: "", context: "" });
  const folder = settings.folder && settings.folder !== "." ? settings.folder : "";
  let unlisten: Unlisten | undefined;
  try {
    await invoke("save_chat_message", { role: "user", content: text });
    await reload();

    let context = "";
    try {
      const hits = await invoke("search_workspace", {
        query: searchQuery(text),
        ...(folder ? { folder } : {}),
      });
      if (Array.isArray(hits) && hits.length > 0) context = contextBlocks(hits);
    } catch (error) {
      console.error("Falha na busca de contexto:", error);
    }
    update({ context });

    unlisten = await listen("redazir-chunk", (chunk) => update({ streamed: state.streamed + chunk }));
    const call = {
      folder: folder || ".",
      model: chatModel(settings.model),
      effort: settings.effort,
    };
    const answer = await invoke("chat_redazir", {
      ...call,
      prompt: buildPrompt(text, context, settings.pinnedFiles),
    });
    await invoke("save_chat_message", { role: "redazir", content: String(answer ?? "") });
    await reload();

    if (settings.arena) {
      update({ streamed: "" });
      await wait(1000);
      const critique = await invoke("chat_redazir", { ...call, prompt: `${critiquePrompt}\n\n${answer}` });
      await invoke("save_chat_message", { role: "critic", content: String(critique ?? "") });
      await reload();
    }
  } catch (error) {
    console.error("Erro no chat do Redazir:", error);
    try {
      await invoke("save_chat_message", { role: "redazir", content: `Erro: ${String(error)}` });
      await reload();
    } catch (failure) {
      console.error("Falha ao guardar o erro do chat:", failure);
    }
  } finally {
    unlisten?.();
    update({ streamed: "", waiting: false });
  }
}
