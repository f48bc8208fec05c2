// The Redazir tab: a chat with the orchestrator, grounded in the project's search results and pinned files.
import { Copy, Paperclip, Send, Volume2 } from "lucide-react";
import { type ClipboardEvent, type DragEvent, useEffect, useRef, useState, useSyncExternalStore } from "react";
import { useApp } from "../app/AppContext";
import { invoke, onFileDrop, openFilesDialog } from "../app/bridge";
import { toast } from "../app/components/toast";
import { appendPaths, countContextBlocks, hasGitChanges } from "./chatContext";
import { ChatMarkdown } from "./ChatMarkdown";
import { type ChatMessage, chatStore, loadMessages, sendChat } from "./chatSession";

function ChatMessageBubble({ message, onRewind }: { message: ChatMessage; onRewind: () => void }) {
  const isUser = message.role === "user";
  const isCritic = message.role === "critic";
  const canSpeak = typeof window !== "undefined" && "speechSynthesis" in window;
  const bubble = isUser
    ? "bg-blue-600 text-white"
    : isCritic
      ? "border border-orange-800 bg-orange-950/60 text-orange-100"
      : "bg-slate-800 text-slate-100";
  return (
    <div
      className={`flex flex-col ${isUser ? "items-end" : "items-start"}`}
      data-testid="chat-message"
      data-role={message.role}
    >
      <div className="mb-1 flex items-center gap-2 text-[10px] font-semibold uppercase tracking-wider">
        <span className={isCritic ? "text-orange-400" : "text-slate-500"}>{message.role}</span>
        {message.role === "redazir" && canSpeak && (
          <button
            type="button"
            title="Ouvir"
            onClick={() => window.speechSynthesis.speak(new SpeechSynthesisUtterance(message.content))}
            className="text-slate-500 hover:text-amber-400"
          >
            <Volume2 size={12} />
          </button>
        )}
        {!isUser && (
          <button
            type="button"
            title="Copiar"
            onClick={() =>
              navigator.clipboard?.writeText(message.content).then(
                () => toast.success("Copiado."),
                (error) => console.error("Falha ao copiar:", error),
              )
            }
            className="text-slate-500 hover:text-amber-400"
          >
            <Copy size={12} />
          </button>
        )}
        {isUser && (
          <button
            type="button"
            title="Restaurar Git para esta época"
            onClick={onRewind}
            className="normal-case text-slate-500 hover:text-amber-400"
          >
            ⏪ Rewind
          </button>
        )}
      </div>
      <div className={`max-w-[80%] rounded-lg px-3 py-2 text-sm ${bubble}`}>
        {isUser ? (
          <p className="whitespace-pre-wrap break-words">{message.content}</p>
        ) : (
          <ChatMarkdown text={message.content} />
        )}
      </div>
    </div>
  );
}

/**
 * Keeps the conversation at its end: whenever the messages, the streamed text or the waiting state change (at once when
 * the view comes back and while text streams, smoothly otherwise), and while answers that draw after they are shown
 * (diagrams, formulas) grow below the view. Scrolling up lets go; scrolling back to the end holds on again.
 */
function useConversationEnd(messages: ChatMessage[], streamed: string, waiting: boolean) {
  const list = useRef<HTMLDivElement>(null);
  const end = useRef<HTMLDivElement>(null);
  const pinned = useRef(true);
  const lastTop = useRef(0);
  const shown = useRef(false);

  useEffect(() => {
    pinned.current = true;
    end.current?.scrollIntoView?.({ behavior: streamed || !shown.current ? "auto" : "smooth" });
    shown.current = true;
  }, [messages, streamed, waiting]);

  useEffect(() => {
    const box = list.current;
    const content = box?.firstElementChild;
    if (!box || !content || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      if (pinned.current) box.scrollTop = box.scrollHeight;
    });
    observer.observe(content);
    return () => observer.disconnect();
  }, []);

  const onScroll = () => {
    const box = list.current;
    if (!box) return;
    const atEnd = box.scrollHeight - box.scrollTop - box.clientHeight < 24;
    pinned.current = atEnd || (pinned.current && box.scrollTop >= lastTop.current);
    lastTop.current = box.scrollTop;
  };
  return { list, end, onScroll };
}

export function RedazirChat() {
  const { folder, totalCost, costLimit, costLimitEnabled, model, pinnedFiles, selectedEffort } = useApp(
    "folder",
    "totalCost",
    "costLimit",
    "costLimitEnabled",
    "model",
    "pinnedFiles",
    "selectedEffort",
  );
  const { messages, waiting, streamed, context } = useSyncExternalStore(chatStore.subscribe, chatStore.get);
  const [input, setInput] = useState("");
  const [dragging, setDragging] = useState(false);
  const [arena, setArena] = useState(false);
  const view = useRef<HTMLDivElement>(null);
  const budgetExceeded = costLimitEnabled && totalCost > costLimit;

  useEffect(() => {
    void loadMessages();
  }, []);

  // Files let go over the chat come from the shell with their full paths.
  useEffect(() => {
    let unlisten: (() => void) | undefined;
    let live = true;
    onFileDrop((drop) => {
      setDragging(false);
      const box = view.current?.getBoundingClientRect();
      const ratio = window.devicePixelRatio || 1;
      const [x, y] = [drop.position.x / ratio, drop.position.y / ratio];
      if (box && box.width > 0 && (x < box.left || x > box.right || y < box.top || y > box.bottom)) return;
      setInput((current) => appendPaths(current, drop.paths, true));
    }).then(
      (stop) => (live ? (unlisten = stop) : stop()),
      (error) => console.error("Falha ao ouvir arquivos soltos:", error),
    );
    return () => {
      live = false;
      unlisten?.();
    };
  }, []);

  const { list, end, onScroll } = useConversationEnd(messages, streamed, waiting);

  const send = () => {
    if (!input.trim() || waiting || budgetExceeded) return;
    const text = input;
    setInput("");
    void sendChat(text, { folder, model, effort: selectedEffort, pinnedFiles, arena });
  };

  const attach = async () => {
    try {
      const chosen = await openFilesDialog({ title: "Anexar arquivos" });
      if (Array.isArray(chosen) && chosen.length > 0) setInput((current) => appendPaths(current, chosen, false));
    } catch (error) {
      console.error("Erro ao anexar arquivos:", error);
    }
  };

  const pagePaths = (files: FileList) =>
    [...files].map((file) => (file as File & { path?: string }).path || file.name).filter(Boolean);

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    if (event.dataTransfer.files.length > 0) {
      setInput((current) => appendPaths(current, pagePaths(event.dataTransfer.files), true));
    }
  };

  const onPaste = (event: ClipboardEvent) => {
    if (event.clipboardData.files.length === 0) return;
    event.preventDefault();
    setInput((current) => appendPaths(current, pagePaths(event.clipboardData.files), true));
  };

  const rewind = async () => {
    const hash = window.prompt("Hash do Commit para Replay desta task (Ex: abc1234):");
    if (!hash) return;
    const target = folder || ".";
    try {
      const status = await invoke("get_git_status", { folder: target });
      if (
        hasGitChanges(status) &&
        !window.confirm(
          "Atenção: Existem alterações não commitadas no workspace que podem ser perdidas ou entrar em conflito. Deseja continuar com o Time Travel?",
        )
      ) {
        return;
      }
      await invoke("git_checkout_time", { folder: target, commitHash: hash });
      toast.success("Time Travel realizado! Workspace no passado.");
    } catch (error) {
      toast.error(`Falha no Rewind: ${String(error)}`);
    }
  };

  const blocks = context ? countContextBlocks(context) : 0;
  return (
    <div
      ref={view}
      className="relative flex h-full flex-col bg-pane text-slate-200"
      data-testid="redazir-chat"
      onDragEnter={(event) => {
        event.preventDefault();
        setDragging(true);
      }}
      onDragOver={(event) => event.preventDefault()}
      onDragLeave={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setDragging(false);
      }}
      onDrop={onDrop}
    >
      <div ref={list} onScroll={onScroll} className="flex-1 overflow-y-auto" data-testid="chat-messages">
        <div className="space-y-4 p-4">
          {messages.map((message) => (
            <ChatMessageBubble key={message.id} message={message} onRewind={() => void rewind()} />
          ))}
          {waiting && (
            <div className="flex flex-col items-start" data-testid="chat-streaming">
              <div className="mb-1 text-[10px] font-semibold uppercase tracking-wider text-slate-500">redazir</div>
              <div className="max-w-[80%] rounded-lg bg-slate-800 px-3 py-2 text-sm text-slate-100">
                {streamed ? (
                  <ChatMarkdown text={streamed} />
                ) : (
                  <span className="animate-pulse text-slate-400">Pensando...</span>
                )}
              </div>
            </div>
          )}
          <div ref={end} />
        </div>
      </div>

      {context && (
        <details className="mx-4 mb-2 rounded border border-slate-800 bg-bar text-xs" data-testid="chat-context">
          <summary className="cursor-pointer px-2 py-1 text-slate-400">
            RAG Context: {blocks} {blocks === 1 ? "file" : "files"}
          </summary>
          <pre className="max-h-40 overflow-auto whitespace-pre-wrap px-2 py-1 font-mono text-[11px] text-slate-400">
            {context}
          </pre>
        </details>
      )}

      <div className="flex items-center gap-2 border-t border-slate-800 bg-bar p-3">
        <input
          value={input}
          onChange={(event) => setInput(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && !event.nativeEvent.isComposing) {
              event.preventDefault();
              send();
            }
          }}
          onPaste={onPaste}
          disabled={budgetExceeded}
          placeholder={budgetExceeded ? "Limite de custo atingido (bloqueado)" : "Fale com o Redazir..."}
          className="min-w-0 flex-1 rounded border border-slate-700 bg-card px-3 py-2 text-sm text-white outline-none focus:border-amber-500 disabled:opacity-60"
        />
        <button
          type="button"
          title="Anexar arquivos"
          onClick={() => void attach()}
          className="rounded p-2 text-slate-400 hover:bg-slate-800"
        >
          <Paperclip size={16} />
        </button>
        <label className="flex items-center gap-1 text-xs text-slate-400" title="Debate Multi-Agente">
          <input type="checkbox" checked={arena} onChange={(event) => setArena(event.target.checked)} /> Arena
        </label>
        <button
          type="button"
          title={budgetExceeded ? "Budget Excedido" : "Enviar"}
          disabled={budgetExceeded}
          onClick={send}
          className="rounded bg-amber-600 p-2 text-white hover:bg-amber-500 disabled:bg-card disabled:text-slate-500"
        >
          <Send size={16} />
        </button>
      </div>

      {dragging && (
        <div className="pointer-events-none absolute inset-0 flex items-center justify-center border-2 border-dashed border-amber-500 bg-pane/80 text-sm text-amber-300">
          Solte o arquivo aqui
        </div>
      )}
    </div>
  );
}

export default RedazirChat;
