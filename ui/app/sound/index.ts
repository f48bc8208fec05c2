export {
  CUE_NAMES,
  createNoiseBuffer,
  playCue,
  resumeAudioOnFirstGesture,
  sharedAudioContext,
  synthesizeCue,
  type CueName,
  type CueOptions,
} from "./cues";
export { notifyUser } from "./notifyUser";
