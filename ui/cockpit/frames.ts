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

const waiting: (() => void)[] = [];
let cancelTurn: (() => void) | null = null;

function nextTurn() {
  cancelTurn = waiting.length
    ? afterNextFrame(() => {
        waiting.shift()?.();
        nextTurn();
      })
    : null;
}

/**
 * Like `afterNextFrame`, but one caller a frame, in the order they asked: several panes that each spread their work over
 * frames then do not all do a step in the same frame.
 */
export function inTurnAfterNextFrame(callback: () => void): () => void {
  const turn = () => callback();
  waiting.push(turn);
  if (!cancelTurn) nextTurn();
  return () => {
    const at = waiting.indexOf(turn);
    if (at >= 0) waiting.splice(at, 1);
  };
}
