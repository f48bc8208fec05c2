// The office tab: the project as one room of a pixel-art building, the pilot and every squad member a character in
// it. The view turns the application's state into snapshots for the engine and draws the panels around its canvas.
import { useMemo, useRef, useState } from "react";
import { useApp } from "../app/AppContext";
import { SquadGuideModal } from "../squads/SquadGuideModal";
import { AgentList, OpenAgentListButton } from "./AgentList";
import { CharacterCard, appAgentOf, cardOf } from "./CharacterCard";
import type { OfficeSoundEvent } from "./engine/sound";
import {
  VelmoraOfficeStore,
  buildOfficeSnapshot,
  characterOfRow,
  officeAgentRows,
  currentMembers,
  type AgentRow,
} from "./engine/snapshot";
import { OfficeHeader } from "./OfficeHeader";
import { useOfficeEngine, useOfficeSound, useSoundConfig, useTaskLog } from "./officeHooks";
import { StatusLegend } from "./StatusDot";

export { SOUND_KEY } from "./officeHooks";

export function OfficeView({ isVisible = true }: { isVisible?: boolean }) {
  const { agents, squad, setSquad, squads, isDeploying, folder } = useApp(
    "agents",
    "squad",
    "setSquad",
    "squads",
    "isDeploying",
    "folder",
  );
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const storeRef = useRef<VelmoraOfficeStore>(null);
  storeRef.current ??= new VelmoraOfficeStore();
  const [selected, setSelected] = useState<string | null>(null);
  const [listOpen, setListOpen] = useState(false);
  const [guideOpen, setGuideOpen] = useState(false);
  const { soundOn, toggleSound, synth } = useOfficeSound();

  const snapshot = useMemo(
    () => buildOfficeSnapshot({ agents, squad, squads, isDeploying, folder }),
    [agents, squad, squads, isDeploying, folder],
  );
  const rows = useMemo(
    () => officeAgentRows({ agents, squad, squads, isDeploying }),
    [agents, squad, squads, isDeploying],
  );
  const members = currentMembers(squads, squad);

  const playSound = (event: OfficeSoundEvent) => {
    if (!soundOn || !isVisible) return;
    if (event.kind === "keys") synth.play("keys", { gain: 0.25 });
    else if (event.kind === "elevator") synth.play("elevator", { gain: 0.4 });
  };
  const engineRef = useOfficeEngine(
    canvasRef,
    storeRef.current,
    { agents, squad, squads, isDeploying, folder },
    snapshot,
    isVisible,
    {
      onSelect: (selection) => setSelected(selection?.type === "agent" ? selection.id : null),
      onSound: playSound,
    },
  );
  useSoundConfig(synth, soundOn);

  // The task log of the selected character, when the application knows its agent.
  const appAgent = appAgentOf(selected, snapshot, agents);
  const log = useTaskLog(appAgent?.id ?? null, agents);

  const chooseRow = (row: AgentRow) => {
    const id = characterOfRow(row, storeRef.current!.snapshot);
    setSelected(id);
    const engine = engineRef.current;
    engine?.select({ type: "agent", id }, { focus: true });
    engine?.focusAgent(id, { follow: true });
    engine?.wakeUp();
  };
  const closeCard = () => {
    setSelected(null);
    engineRef.current?.select(null);
  };
  const onCanvasClick = () => {
    engineRef.current?.wakeUp();
    if (soundOn) void synth.unlock();
  };

  const card = isVisible ? cardOf(selected, snapshot, appAgent, { isDeploying, folder }) : null;
  const memberPrompt = card ? members.find((member) => member.role === card.role)?.prompt : undefined;

  return (
    <div className="flex h-full w-full flex-col bg-pane" data-testid="office-view">
      {isVisible && (
        <OfficeHeader
          rowCount={rows.length}
          listOpen={listOpen}
          onToggleList={() => setListOpen((open) => !open)}
          soundOn={soundOn}
          onToggleSound={toggleSound}
        />
      )}

      <div className="relative min-h-0 flex-1 cursor-crosshair">
        <canvas ref={canvasRef} className="absolute inset-0 h-full w-full" onClick={onCanvasClick} />
        {isVisible && !listOpen && <OpenAgentListButton rows={rows} onOpen={() => setListOpen(true)} />}
        {isVisible && listOpen && (
          <AgentList
            rows={rows}
            squad={squad}
            selected={selected}
            onChoose={chooseRow}
            onHelp={() => setGuideOpen(true)}
            onClose={() => setListOpen(false)}
          />
        )}
        {isVisible && <StatusLegend />}
        {card && <CharacterCard card={card} memberPrompt={memberPrompt} log={log} onClose={closeCard} />}
      </div>

      <SquadGuideModal
        isOpen={guideOpen}
        onClose={() => setGuideOpen(false)}
        squads={squads}
        currentSquad={squad}
        onSelectSquad={(name: string) => setSquad(name)}
      />
    </div>
  );
}
