// A feed that grows by many cards at once, as when a task's stored log arrives, puts its last cards on the page first
// and the earlier ones a step each frame: styling some five hundred cards in one go held the page for a fifth of a
// second.

import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { inTurnAfterNextFrame } from "./frames";

/** The most cards that one render adds to a feed. */
export const FEED_STEP = 64;

/**
 * How many of a feed's first `total` cards are left out for now. While they come in, the scroller stays at its end when
 * it follows the feed, and otherwise keeps what it shows where it was.
 */
export function useCardsInSteps(total: number, scrollerRef: RefObject<HTMLElement | null>, follow: boolean): number {
  const [steps, setSteps] = useState({ total: 0, skipped: 0 });
  let skipped = steps.skipped;
  if (steps.total !== total) {
    const rendered = steps.total - steps.skipped;
    skipped = Math.max(0, total - rendered - FEED_STEP);
    setSteps({ total, skipped });
  }

  useEffect(() => {
    if (steps.skipped === 0) return;
    return inTurnAfterNextFrame(() =>
      setSteps((current) => ({ ...current, skipped: Math.max(0, current.skipped - FEED_STEP) })),
    );
  }, [steps]);

  const height = useRef(0);
  const before = useRef(0);
  useLayoutEffect(() => {
    const scroller = scrollerRef.current;
    if (!scroller) return;
    if (skipped !== before.current) {
      if (follow) scroller.scrollTop = scroller.scrollHeight;
      else if (skipped < before.current) scroller.scrollTop += scroller.scrollHeight - height.current;
    }
    before.current = skipped;
    if (skipped > 0) height.current = scroller.scrollHeight;
  });
  return skipped;
}
