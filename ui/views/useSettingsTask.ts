// The settings cards' guard against late answers, and their tasks that show as running until they end.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";

/** Whether the view is still mounted: an answer that arrives after it went away changes nothing. */
export function useMounted(): RefObject<boolean> {
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return mounted;
}

/** A task that shows as running from its start until it ends, unless the view has gone by then. */
export function useTask(): [running: boolean, run: (work: () => Promise<void>) => Promise<void>] {
  const mounted = useMounted();
  const [running, setRunning] = useState(false);
  const run = useCallback(
    async (work: () => Promise<void>) => {
      setRunning(true);
      try {
        await work();
      } finally {
        if (mounted.current) setRunning(false);
      }
    },
    [mounted],
  );
  return [running, run];
}

export function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
