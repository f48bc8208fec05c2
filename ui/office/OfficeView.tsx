// A stand-in for the office, replaced whole by its own module.
import { ViewPlaceholder } from "../app/stubs";

export function OfficeView({ isVisible = true }: { isVisible?: boolean }) {
  return isVisible ? <ViewPlaceholder name="Escritório 2.5D" /> : null;
}
