import { invoke } from "../bridge";
import { playCue } from "./cues";

async function notifyInPage(title: string, message: string) {
  try {
    if (typeof Notification === "undefined") return;
    let permission = Notification.permission;
    if (permission === "default") permission = await Notification.requestPermission();
    if (permission === "granted") new Notification(title, { body: message });
  } catch (error) {
    console.warn("Notificação desktop indisponível:", error);
  }
}

/**
 * Plays the cue and shows a desktop notification, only when the user switched notifications on. Returns at once;
 * when the desktop cannot show it, the page's own notification stands in.
 */
export function notifyUser(title: string, message: string, enabled = false, cue = "chime"): void {
  if (!enabled) return;
  playCue(cue);
  invoke("send_native_notification", { title, message }).catch(() => notifyInPage(title, message));
}
