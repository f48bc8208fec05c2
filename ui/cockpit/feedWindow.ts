// A long feed draws only its last cards, and earlier ones as the user scrolls up to them: each card drawn has its text
// laid out, and a task that prints fast would otherwise have hundreds of new cards laid out at each batch.

import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import type { TaskActivity } from "./parseAgentActivities";

/** How many of the last cards are drawn, and how many more each time the user scrolls up to the first drawn. */
export const FEED_WINDOW = 20;

/**
 * The cards to draw of `items`, and the element to put before them while earlier ones are left out. While `pinned`
 * (the feed does not follow its end), the first card drawn stays drawn, so that the cards in sight stay in place.
 */
export function useFeedWindow(
  items: TaskActivity[],
  pinned: boolean,
  scroller: RefObject<HTMLElement | null>,
): { shown: TaskActivity[]; earlierRef: RefObject<HTMLDivElement | null> | null } {
  const [more, setMore] = useState(0);
  const firstShown = useRef<string | null>(null);
  const earlierRef = useRef<HTMLDivElement>(null);
  /** The feed's height before earlier cards were added above those in sight. */
  const heightBefore = useRef<number | null>(null);

  // Without a way to see the top come into sight (as in component tests), every card is drawn.
  let start = typeof IntersectionObserver === "undefined" ? 0 : Math.max(0, items.length - FEED_WINDOW - more);
  if (start > 0 && pinned && firstShown.current) {
    const at = items.findIndex((item) => item.id === firstShown.current);
    if (at >= 0) start = Math.min(start, at);
  }
  const shown = start > 0 ? items.slice(start) : items;
  const cut = start > 0;

  useLayoutEffect(() => {
    firstShown.current = shown[0]?.id ?? null;
  });

  useEffect(() => {
    const earlier = earlierRef.current;
    const root = scroller.current;
    if (!cut || !earlier || !root) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (!entries.some((entry) => entry.isIntersecting)) return;
        heightBefore.current = root.scrollHeight;
        setMore((count) => count + FEED_WINDOW);
      },
      { root },
    );
    observer.observe(earlier);
    return () => observer.disconnect();
  }, [cut, scroller]);

  useLayoutEffect(() => {
    const root = scroller.current;
    if (heightBefore.current === null || !root) return;
    root.scrollTop += root.scrollHeight - heightBefore.current;
    heightBefore.current = null;
  }, [more, scroller]);

  return { shown, earlierRef: cut ? earlierRef : null };
}
