// Offers a text as a file download and learns how it ended: the shell asks the user where to save it and reports
// back. Without the shell (a plain browser in development) the browser saves it and the download counts as saved.

import { type DownloadOutcome, listen, type Unlisten } from "./bridge";

export function offerDownload(name: string, mimeType: string, text: string): Promise<DownloadOutcome> {
  return new Promise<DownloadOutcome>((resolve, reject) => {
    let unlisten: Unlisten | undefined;
    const click = () => {
      const link = document.createElement("a");
      link.href = `data:${mimeType};charset=utf-8,${encodeURIComponent(text)}`;
      link.download = name;
      link.style.display = "none";
      document.body.append(link);
      link.click();
      link.remove();
    };
    let subscription: Promise<Unlisten>;
    try {
      subscription = listen("download-finished", (outcome) => {
        if (outcome.name !== name) return;
        unlisten?.();
        resolve(outcome);
      });
    } catch {
      click();
      resolve({ name, status: "saved" });
      return;
    }
    subscription.then(
      (stop) => {
        unlisten = stop;
        try {
          click();
        } catch (error) {
          stop();
          reject(error);
        }
      },
      (error) => reject(error),
    );
  });
}
