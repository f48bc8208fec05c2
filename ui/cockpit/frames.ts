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
