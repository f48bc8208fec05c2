// The Redazir tab: a chat with the orchestrator, grounded in the project's search results and pinned files.
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { useApp } from "../app/AppContext";
import { attachFiles, pageFileHandlers, rewindGit, useShellFileDrop } from "./chatActions";
import { ChatComposer, ChatContext, ChatMessageBubble, StreamingBubble } from "./ChatParts";
import { chatStore, loadMessages, sendChat } from "./chatSession";
import { useConversationEnd } from "./useConversationEnd";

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
  useShellFileDrop(view, setDragging, setInput);
  const { list, end, onScroll } = useConversationEnd(messages, streamed, waiting);

  const send = () => {
    if (!input.trim() || waiting || budgetExceeded) return;
    const text = input;
    setInput("");
    void sendChat(text, { folder, model, effort: selectedEffort, pinnedFiles, arena });
  };

  const { onPaste, ...dragHandlers } = pageFileHandlers(setDragging, setInput);

  return (
    <div
      ref={view}
      className="relative flex h-full flex-col bg-pane text-slate-200"
      data-testid="redazir-chat"
      {...dragHandlers}
    >
      <div ref={list} onScroll={onScroll} className="flex-1 overflow-y-auto" data-testid="chat-messages">
        <div className="space-y-4 p-4">
          {messages.map((message) => (
            <ChatMessageBubble key={message.id} message={message} onRewind={() => void rewindGit(folder)} />
          ))}
          {waiting && <StreamingBubble streamed={streamed} />}
          <div ref={end} />
        </div>
      </div>
      {context && <ChatContext context={context} />}
      <ChatComposer
        input={input}
        arena={arena}
        blocked={budgetExceeded}
        onInput={setInput}
        onPaste={onPaste}
        onArena={setArena}
        onAttach={() => void attachFiles(setInput)}
        onSend={send}
      />
      {dragging && (
        <div className="pointer-events-none absolute inset-0 flex items-center justify-center border-2 border-dashed border-amber-500 bg-pane/80 text-sm text-amber-300">
          Solte o arquivo aqui
        </div>
      )}
    </div>
  );
}

export default RedazirChat;
