// Files dropped from the desktop on the cockpit while it is on screen: typed into the pane they fell on, or added to
// the briefing.

import { useEffect, useRef, type RefObject } from "react";
import { onFileDrop, type FileDrop } from "../app/bridge";
import { toast } from "../app/components/toast";
import { extendBriefing, routeDrop } from "./dropRouting";
import { pasteIntoAgent } from "./terminalInput";

export function useFileDrops({
  shown,
  rootRef,
  pilotId,
  setBriefing,
}: {
  shown: boolean;
  rootRef: RefObject<HTMLElement | null>;
  pilotId: string;
  setBriefing: (update: (briefing: string) => string) => void;
}) {
  const dropState = useRef({ pilotId, setBriefing });
  dropState.current = { pilotId, setBriefing };
  useEffect(() => {
    if (!shown) return;
    let mounted = true;
    let unlisten = () => {};
    const onDrop = (drop: FileDrop) => {
      const root = rootRef.current;
      if (root) take(drop, root, dropState.current);
    };
    onFileDrop(onDrop).then(
      (stop) => (mounted ? (unlisten = stop) : stop()),
      (error) => console.error("Failed to listen to dropped files:", error),
    );
    return () => {
      mounted = false;
      unlisten();
    };
  }, [shown, rootRef]);
}

function take(
  drop: FileDrop,
  root: HTMLElement,
  { pilotId, setBriefing }: { pilotId: string; setBriefing: (update: (briefing: string) => string) => void },
) {
  const route = routeDrop(drop, root, pilotId);
  if (!route) return;
  if (route.to === "refused") {
    toast.error("Arquivo recusado: o caminho contém um caractere de controle.");
  } else if (route.to === "briefing") {
    setBriefing((current: string) => extendBriefing(current, route.text));
    toast.success("Arquivo anexado ao briefing!");
  } else {
    pasteIntoAgent(route.id, route.text).then(
      () => toast.success("Arquivo anexado ao terminal!"),
      (error) => console.error("Failed to write the dropped files to the terminal:", error),
    );
  }
}
