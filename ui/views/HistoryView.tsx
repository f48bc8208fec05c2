// A stand-in for the history view, replaced whole by its own module.
import { ViewPlaceholder } from "../app/stubs";

export function HistoryView(_: { folder: string }) {
  return <ViewPlaceholder name="Histórico" />;
}
