// Keeps the chat's list of messages scrolled to its end while the conversation grows.
import { useEffect, useRef } from "react";
import type { ChatMessage } from "./chatSession";

/**
 * Keeps the conversation at its end: whenever the messages, the streamed text or the waiting state change (at once when
 * the view comes back and while text streams, smoothly otherwise), and while answers that draw after they are shown
 * (diagrams, formulas) grow below the view. Scrolling up lets go; scrolling back to the end holds on again.
 */
export function useConversationEnd(messages: ChatMessage[], streamed: string, waiting: boolean) {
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
