import type { FileDrop } from "../app/bridge";
import { hasControlCharacter, quotePathsForBriefing, quotePathsForTerminal } from "./paths";

export type DropRoute =
  | { to: "briefing"; text: string }
  | { to: "terminal"; id: string; text: string }
  /** A path holds a control character: nothing is sent. */
  | { to: "refused" };

/** Where a drop of files on the window goes, or null when it is not this cockpit's: it must land inside `cockpit`. */
export function routeDrop(drop: FileDrop, cockpit: Element, pilotId: string): DropRoute | null {
  const paths = drop.paths.filter((path) => path !== "");
  if (paths.length === 0 || !drop.position) return null;
  const ratio = window.devicePixelRatio || 1;
  const element = document.elementFromPoint(drop.position.x / ratio, drop.position.y / ratio);
  if (!element || !cockpit.contains(element)) return null;
  if (paths.some(hasControlCharacter)) return { to: "refused" };

  const field = element.closest("input, textarea");
  if (field?.getAttribute("placeholder")?.includes("Briefing"))
    return { to: "briefing", text: quotePathsForBriefing(paths) };
  const named = element.closest("[data-agent-id]")?.getAttribute("data-agent-id");
  const id = named && named !== "piloto" ? named : pilotId;
  if (id) return { to: "terminal", id, text: quotePathsForTerminal(paths) };
  return { to: "briefing", text: quotePathsForBriefing(paths) };
}

/** The briefing with the dropped paths added. */
export function extendBriefing(briefing: string, text: string): string {
  return briefing ? `${briefing} ${text}` : text;
}
