// A stand-in for the Redazir chat, replaced whole by its own module.
import { ViewPlaceholder } from "../app/stubs";

export function RedazirChat() {
  return <ViewPlaceholder name="Redazir" />;
}

export default RedazirChat;
