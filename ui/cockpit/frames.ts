// Work spread over the page's frames.

/**
 * Calls `callback` once, in a task of its own, after the page has drawn its next frame, or after a while in a window
 * that draws none (hidden or minimised). Answers a function that cancels the call.
 */
export function afterNextFrame(callback: () => void): () => void {
  let called = false;
  const call = () => {
    if (called) return;
    called = true;
    callback();
  };
  let timer = setTimeout(call, 100);
  const frame = requestAnimationFrame(() => {
    clearTimeout(timer);
    timer = setTimeout(call, 0);
  });
  return () => {
    called = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

/** The draws waiting for their turn, in the order they first asked, and whether one was made since the last frame. */
const turns = new Map<object, () => void>();
let drawnThisFrame = false;

function drawNext() {
  const next = turns.entries().next();
  if (next.done) {
    drawnThisFrame = false;
    return;
  }
  const [owner, draw] = next.value;
  turns.delete(owner);
  drawnThisFrame = true;
  draw();
  afterNextFrame(drawNext);
}

/**
 * Calls `draw` now, or once the draws asked for before it have each had a frame of their own: one owner's change that
 * the page has to lay out per frame, so that several never make one long frame together. A later draw of the same
 * owner takes the place of the one still waiting. Answers a function that cancels it.
 */
export function drawInTurn(owner: object, draw: () => void): () => void {
  turns.set(owner, draw);
  if (!drawnThisFrame) drawNext();
  return () => {
    if (turns.get(owner) === draw) turns.delete(owner);
  };
}

/** For the component tests, which each start with a new page. */
export function resetDrawTurns(): void {
  turns.clear();
  drawnThisFrame = false;
}
