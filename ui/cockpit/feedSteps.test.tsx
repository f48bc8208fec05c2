import { act, cleanup, render, screen } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeEach, expect, it } from "vitest";
import { FEED_STEP, useCardsInSteps } from "./feedSteps";

/** A feed of one 10 px card per item, as the task pane's feed renders them. */
function Feed({ items, follow }: { items: number[]; follow: boolean }) {
  const scrollerRef = useRef<HTMLDivElement>(null);
  const skipped = useCardsInSteps(items.length, scrollerRef, follow);
  return (
    <div ref={scrollerRef} data-testid="feed">
      {items.slice(skipped).map((item) => (
        <p key={item}>{item}</p>
      ))}
    </div>
  );
}

const items = (count: number) => Array.from({ length: count }, (_, n) => n);
const shown = () => Array.from(screen.getByTestId("feed").children, (card) => Number(card.textContent));
const scroller = () => screen.getByTestId("feed");
const nextFrame = () => act(() => new Promise((resolve) => setTimeout(resolve, 120)));

beforeEach(() => {
  Object.defineProperty(HTMLElement.prototype, "scrollHeight", {
    configurable: true,
    get(this: HTMLElement) {
      return this.childElementCount * 10;
    },
  });
});
afterEach(() => {
  cleanup();
  delete (HTMLElement.prototype as { scrollHeight?: number }).scrollHeight;
});

it("shows the last cards of a feed that grows by many at once, and the earlier ones a step each frame", async () => {
  const { rerender } = render(<Feed items={items(3)} follow />);
  rerender(<Feed items={items(200)} follow />);
  expect(shown()).toEqual(items(200).slice(-(3 + FEED_STEP)));
  expect(scroller().scrollTop).toBe(scroller().scrollHeight);

  await nextFrame();
  expect(shown()).toEqual(items(200).slice(-(3 + 2 * FEED_STEP)));
  expect(scroller().scrollTop).toBe(scroller().scrollHeight);
  await nextFrame();
  await nextFrame();
  expect(shown()).toEqual(items(200));
  expect(scroller().scrollTop).toBe(2000);

  // Live output adds a few cards at a time: all at once.
  rerender(<Feed items={items(210)} follow />);
  expect(shown()).toEqual(items(210));
});

it("keeps what a reader who does not follow the feed sees where it was while earlier cards come in", async () => {
  const { rerender } = render(<Feed items={[]} follow={false} />);
  rerender(<Feed items={items(100)} follow={false} />);
  expect(shown()).toEqual(items(100).slice(-FEED_STEP));
  scroller().scrollTop = 120;

  await nextFrame();
  expect(shown()).toEqual(items(100));
  expect(scroller().scrollTop).toBe(120 + (100 - FEED_STEP) * 10);
});
