// Long work of the page goes in slices of a few milliseconds, each a task of its own, so that what reaches the page
// meanwhile (events, the answers to its calls) is handled between them instead of waiting for the whole.

/** How long a slice works before it gives way. */
export const SLICE_MS = 4;

const waiting: (() => void)[] = [];
let channel: MessageChannel | null = null;

// A message task is not held back as a chain of timers is, by 4 ms after a few.
function post() {
  if (!channel) {
    channel = new MessageChannel();
    channel.port1.onmessage = () => waiting.shift()?.();
    // Under Node.js, in tests, an open port would keep the process alive.
    (channel.port1 as { unref?: () => void }).unref?.();
  }
  channel.port2.postMessage(null);
}

/** Runs `work` soon, in a task of its own. Answers the call that cancels it. */
export function soon(work: () => void): () => void {
  let cancelled = false;
  if (typeof MessageChannel === "undefined") {
    const timer = setTimeout(work, 0);
    return () => clearTimeout(timer);
  }
  waiting.push(() => cancelled || work());
  post();
  return () => (cancelled = true);
}
