// The office view's hooks: the engine on the canvas, the sound switch, and the task log of the selected agent.
import { useEffect, useRef, useState, type RefObject } from "react";
import { invoke } from "../app/bridge";
import type { OfficeEngine, Selection } from "./engine/engine";
import { startOfficeEngine } from "./engine/officeRuntime";
import {
  buildOfficeSnapshot,
  stripTerminalSequences,
  type OfficeSnapshot,
  type SnapshotInput,
} from "./engine/snapshot";
import type { VelmoraOfficeStore } from "./engine/snapshot";
import type { OfficeSoundEvent } from "./engine/sound";
import { SoundSynth } from "./engine/sound";

export const SOUND_KEY = "velmora_sound_enabled";

function readSoundFlag(): boolean {
  try {
    return window.localStorage.getItem(SOUND_KEY) === "true";
  } catch {
    return false;
  }
}

function writeSoundFlag(on: boolean) {
  try {
    window.localStorage.setItem(SOUND_KEY, on ? "true" : "false");
  } catch {
    // The switch still works for this session.
  }
}

/** The sound switch, kept across sessions, and the synthesiser it drives. */
export function useOfficeSound() {
  const synthRef = useRef<SoundSynth>(null);
  synthRef.current ??= new SoundSynth();
  const [soundOn, setSoundOn] = useState(readSoundFlag);
  const toggleSound = () => {
    const next = !soundOn;
    setSoundOn(next);
    writeSoundFlag(next);
    if (next) {
      synthRef.current!.configure(true, { volume: 0.5 });
      void synthRef.current!.unlock();
    }
  };
  return { soundOn, toggleSound, synth: synthRef.current };
}

/** Configures the synthesiser for the switch; the view calls it after its engine, in that order. */
export function useSoundConfig(synth: SoundSynth, soundOn: boolean) {
  useEffect(() => {
    synth.configure(soundOn, { volume: 0.5, categories: { keys: true, elevator: true } });
  }, [synth, soundOn]);
}

export interface EngineHooks {
  onSelect(selection: Selection): void;
  onSound(event: OfficeSoundEvent): void;
}

/** The engine on the canvas, fed by the store with each new snapshot, drawing only while the tab is shown. */
export function useOfficeEngine(
  canvasRef: RefObject<HTMLCanvasElement | null>,
  store: VelmoraOfficeStore,
  input: SnapshotInput,
  snapshot: OfficeSnapshot,
  isVisible: boolean,
  hooks: EngineHooks,
): RefObject<OfficeEngine | null> {
  const engineRef = useRef<OfficeEngine | null>(null);
  // What the engine starts from when it mounts, and the handlers as last rendered.
  const live = useRef({ input, isVisible, hooks });
  live.current = { input, isVisible, hooks };

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    store.setSnapshot(buildOfficeSnapshot(live.current.input));
    let engine: OfficeEngine;
    try {
      engine = startOfficeEngine(canvas, store);
    } catch (error) {
      console.error("[escritório] o motor não iniciou", error);
      return;
    }
    engineRef.current = engine;
    engine.setShown(live.current.isVisible);
    const offSelect = engine.onSelect((selection) => live.current.hooks.onSelect(selection));
    const offSound = engine.onSound((event) => live.current.hooks.onSound(event));
    return () => {
      offSelect();
      offSound();
      engine.destroy();
      engineRef.current = null;
    };
    // The engine lives as long as the view; later state reaches it through snapshots.
  }, [canvasRef, store]);

  useEffect(() => {
    store.setSnapshot(snapshot);
    engineRef.current?.wakeUp();
  }, [store, snapshot]);

  useEffect(() => {
    engineRef.current?.setShown(isVisible);
    if (isVisible) engineRef.current?.wakeUp();
  }, [isVisible]);

  return engineRef;
}

/** The task log of an agent, loaded again whenever the agents change; empty for none. */
export function useTaskLog(id: string | null, agents: unknown): { text: string; loading: boolean } {
  const [text, setText] = useState("");
  const [loading, setLoading] = useState(false);
  useEffect(() => {
    if (!id) {
      setText("");
      setLoading(false);
      return;
    }
    let current = true;
    setLoading(true);
    invoke("get_task_logs", { id })
      .then((log) => current && setText(stripTerminalSequences(log || "Nenhum log gravado até o momento.")))
      .catch((error) => current && setText(`Aviso: ${String(error)}`))
      .finally(() => current && setLoading(false));
    return () => {
      current = false;
    };
  }, [id, agents]);
  return { text, loading };
}
