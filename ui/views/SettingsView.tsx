// A stand-in for the settings view, replaced whole by its own module.
import { ViewPlaceholder } from "../app/stubs";

export function SettingsView() {
  return <ViewPlaceholder name="Configurações" />;
}
