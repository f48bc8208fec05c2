// The Redazir chat's pieces: a message with its actions, the answer being streamed, the search context and the composer.
import { Copy, Paperclip, Send, Volume2 } from "lucide-react";
import type { ClipboardEvent } from "react";
import { toast } from "../app/components/toast";
import { countContextBlocks } from "./chatContext";
import { ChatMarkdown } from "./ChatMarkdown";
import type { ChatMessage } from "./chatSession";

const copyMessage = (content: string) =>
  navigator.clipboard?.writeText(content).then(
    () => toast.success("Copiado."),
    (error) => console.error("Falha ao copiar:", error),
  );

function MessageActions({ message, onRewind }: { message: ChatMessage; onRewind: () => void }) {
  const isUser = message.role === "user";
  const canSpeak = typeof window !== "undefined" && "speechSynthesis" in window;
  return (
    <>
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
          onClick={() => copyMessage(message.content)}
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
    </>
  );
}

export function ChatMessageBubble({ message, onRewind }: { message: ChatMessage; onRewind: () => void }) {
  const isUser = message.role === "user";
  const isCritic = message.role === "critic";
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
        <MessageActions message={message} onRewind={onRewind} />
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

export function StreamingBubble({ streamed }: { streamed: string }) {
  return (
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
  );
}

export function ChatContext({ context }: { context: string }) {
  const blocks = countContextBlocks(context);
  return (
    <details className="mx-4 mb-2 rounded border border-slate-800 bg-bar text-xs" data-testid="chat-context">
      <summary className="cursor-pointer px-2 py-1 text-slate-400">
        RAG Context: {blocks} {blocks === 1 ? "file" : "files"}
      </summary>
      <pre className="max-h-40 overflow-auto whitespace-pre-wrap px-2 py-1 font-mono text-[11px] text-slate-400">
        {context}
      </pre>
    </details>
  );
}

interface ChatComposerProps {
  input: string;
  arena: boolean;
  blocked: boolean;
  onInput: (input: string) => void;
  onPaste: (event: ClipboardEvent) => void;
  onArena: (arena: boolean) => void;
  onAttach: () => void;
  onSend: () => void;
}

export function ChatComposer({ input, arena, blocked, ...on }: ChatComposerProps) {
  return (
    <div className="flex items-center gap-2 border-t border-slate-800 bg-bar p-3">
      <input
        value={input}
        onChange={(event) => on.onInput(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && !event.nativeEvent.isComposing) {
            event.preventDefault();
            on.onSend();
          }
        }}
        onPaste={on.onPaste}
        disabled={blocked}
        placeholder={blocked ? "Limite de custo atingido (bloqueado)" : "Fale com o Redazir..."}
        className="min-w-0 flex-1 rounded border border-slate-700 bg-card px-3 py-2 text-sm text-white outline-none focus:border-amber-500 disabled:opacity-60"
      />
      <button
        type="button"
        title="Anexar arquivos"
        onClick={on.onAttach}
        className="rounded p-2 text-slate-400 hover:bg-slate-800"
      >
        <Paperclip size={16} />
      </button>
      <label className="flex items-center gap-1 text-xs text-slate-400" title="Debate Multi-Agente">
        <input type="checkbox" checked={arena} onChange={(event) => on.onArena(event.target.checked)} /> Arena
      </label>
      <button
        type="button"
        title={blocked ? "Budget Excedido" : "Enviar"}
        disabled={blocked}
        onClick={on.onSend}
        className="rounded bg-amber-600 p-2 text-white hover:bg-amber-500 disabled:bg-card disabled:text-slate-500"
      >
        <Send size={16} />
      </button>
    </div>
  );
}
