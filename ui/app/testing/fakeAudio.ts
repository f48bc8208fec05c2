// A web audio context that records what is scheduled on it instead of playing it:
//   const context = new FakeAudioContext();
//   synthesizeCue(context.asContext(), context.destination.asNode(), "pop", 1, { gain: 1, rng: Math.random });
//   context.nodes  // every node made, with its settings, parameter automation, connections, starts and stops

export type Automation = [method: string, value: number, time?: number];

export class FakeParam {
  value: number;
  readonly automation: Automation[] = [];
  constructor(value = 0) {
    this.value = value;
  }
  setValueAtTime(value: number, time: number) {
    this.automation.push(["set", value, time]);
    return this;
  }
  exponentialRampToValueAtTime(value: number, time: number) {
    this.automation.push(["exponential", value, time]);
    return this;
  }
  linearRampToValueAtTime(value: number, time: number) {
    this.automation.push(["linear", value, time]);
    return this;
  }
}

export class FakeNode {
  readonly connections: FakeNode[] = [];
  type = "";
  buffer: unknown = null;
  readonly starts: number[][] = [];
  readonly stops: number[] = [];
  readonly frequency = new FakeParam(440);
  readonly gain = new FakeParam(1);
  readonly Q = new FakeParam(1);
  readonly pan = new FakeParam(0);
  constructor(readonly kind: string) {}
  connect(node: FakeNode) {
    this.connections.push(node);
    return node;
  }
  disconnect() {}
  start(...args: number[]) {
    this.starts.push(args);
  }
  stop(time: number) {
    this.stops.push(time);
  }
  /** For passing to code that wants an AudioNode. */
  asNode(): AudioNode {
    return this as unknown as AudioNode;
  }
}

export class FakeAudioContext {
  readonly sampleRate: number = 48000;
  currentTime = 0;
  state: AudioContextState = "running";
  readonly destination = new FakeNode("destination");
  readonly nodes: FakeNode[] = [];
  resumed = 0;
  declare createStereoPanner?: () => FakeNode;

  constructor({ stereoPanner = true }: { stereoPanner?: boolean } = {}) {
    if (stereoPanner) this.createStereoPanner = () => this.make("panner");
  }

  private make(kind: string) {
    const node = new FakeNode(kind);
    this.nodes.push(node);
    return node;
  }
  createOscillator() {
    return this.make("oscillator");
  }
  createGain() {
    return this.make("gain");
  }
  createBiquadFilter() {
    return this.make("filter");
  }
  createBufferSource() {
    return this.make("source");
  }
  createBuffer(channels: number, length: number, sampleRate: number) {
    const data = Array.from({ length: channels }, () => new Float32Array(length));
    return { length, sampleRate, numberOfChannels: channels, getChannelData: (channel: number) => data[channel] };
  }
  resume() {
    this.resumed++;
    this.state = "running";
    return Promise.resolve();
  }
  close() {
    this.state = "closed";
    return Promise.resolve();
  }
  of(kind: string) {
    return this.nodes.filter((node) => node.kind === kind);
  }
  asContext(): AudioContext {
    return this as unknown as AudioContext;
  }
}
