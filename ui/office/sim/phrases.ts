// Everything the office's characters say: fixed pools of lines, the rule that picks one, and the time-of-day remark.
// Placeholders: {nome} a character's name, {sala} a room's name, {v} a bet in coins, {a} and {b} a score.

export type RandomSource = () => number;

export type PhraseValues = Partial<Record<"nome" | "sala" | "v" | "a" | "b", string | number>>;

export const CATCHPHRASES = [
  "Bora!",
  "Partiu!",
  "Tá pago!",
  "É hoje!",
  "Simbora!",
  "Bora codar!",
  "Deu bom!",
  "Que isso!",
  "Show de bola!",
  "Tamo junto!",
  "Sem estresse.",
  "Vai dar certo!",
] as const;

/** Said by the host when a gathering is set up. */
export const INVITATIONS = {
  tv: ["Bora ver TV? 📺", "Sessão pipoca? 🍿", "Vai começar o programa!", "Bora ver um pouco de TV?"],
  futebol: ["Vai começar o jogo! ⚽", "Bora ver o futebol?", "Tá passando o clássico! ⚽"],
  novela: ["Tá passando a novela! 📺", "Bora ver o capítulo de hoje?"],
  desenho: ["Tá passando desenho! 😄", "Bora ver desenho?"],
  videogame: ["Bora uma partida no videogame? 🎮", "Duvido você me ganhar 🎮", "Videogame? Melhor de três!"],
  arcade: ["Fliperama? 👾", "Aposto que bato teu recorde 👾", "Bora no fliperama?"],
  pingpong: ["Pingue-pongue? 🏓", "Bora uma partidinha? 🏓", "Vem jogar ping-pong!"],
  pingpongRival: ["Vem tomar uma surra no ping-pong 😏", "Revanche no ping-pong? 🏓"],
  kitchen: ["Bora tomar um café? ☕", "Pausa pro café? ☕", "Bora dar uma pausa na copa?"],
  kitchenGossip: ["Tenho uma fofoca… 👀", "Copa. Agora. Tenho novidade 👀"],
  talk: ["E aí, tudo certo?", "Ei, {nome}!", "Bora trocar uma ideia?", "Opa, {nome}! Beleza?"],
  rps: ["Jokenpô valendo 🪙{v}?", "Aposto 🪙{v} no jokenpô!", "Pedra, papel e tesoura? 🪙{v}!"],
  rpsHonor: ["Jokenpô? Só pela honra 😅", "Jokenpô valendo nada?"],
  mirror: ["Bora dar um tapa no visual? 💄", "Espelho? Preciso me arrumar ✨"],
} as const;

/** Answers of the invited. */
export const ANSWERS = {
  accept: ["Bora!", "Partiu!", "Fechado! 🤝", "Só se for agora!", "Opa!", "Já é!", "Demorou!"],
  acceptBet: ["Fechado! 🤝", "Prepara o bolso 💰", "Vai perder!", "Aceito!"],
  acceptHonor: ["Tô liso 😅 Só pela honra!", "Sem 🪙… valendo nada?"],
  acceptSleepy: ["Hã? Ah… bora 😴", "Acordei! Bora.", "Cinco minutinhos… tá, bora."],
  acceptThrifty: ["Aposta? Só um pouquinho 💰", "Valendo pouco, hein"],
} as const;

export const TV_REACTIONS = {
  futebol: {
    goal: ["GOOOL! ⚽", "É GOL!!", "GOLAÇO! ⚽", "Que golaço!"],
    miss: ["Uuuuh! 😱", "Na trave!", "Quase!", "Perdeu essa?!"],
    against: ["Ah não! Gol deles 😩", "Que fase…", "Acorda, zaga!", "Não acredito…"],
    talk: [
      "Juiz ladrão! 😤",
      "Que jogada!",
      "Esse goleiro é bom demais",
      "Bora, time!",
      "Isso foi pênalti!",
      "Tá jogando muito!",
    ],
  },
  novela: {
    twist: ["Não acredito! 😱", "Eu sabia!", "Que reviravolta!", "Mentira!!"],
    love: ["Esse casal! 😍", "Finalmente! 😍", "Que romance…"],
    talk: ["Shhh, vai começar!", "Chora não… 😭", "Esse vilão não presta", "Amanhã é o último capítulo!"],
  },
  desenho: {
    funny: ["KKKKK 😂", "Hahaha!", "Muito bom 😂", "Esse desenho é demais!"],
    talk: ["Eu assistia isso criança!", "Clássico!", "Olha a cara dele 😂"],
  },
  end: ["Bom demais!", "Amanhã tem mais 📺", "Que episódio!", "Valeu a pausa!"],
} as const;

/** Videogame and arcade. */
export const GAME_LINES = {
  trash: [
    "Vou te passar! 🏎️",
    "Que lag é esse?!",
    "Combo! 💥",
    "Não vale!",
    "Tá fácil 😎",
    "Só aquecendo…",
    "Ninguém me para!",
    "Olha essa!",
  ],
  round: ["Ganhei essa! 🏆", "Uma a zero!", "Toma!"],
  cheer: ["Vai, {nome}!", "Uooou!", "Que jogada!", "Aperta o botão!"],
} as const;

export const PINGPONG_LINES = {
  point: ["Ponto! 🏓", "Toma!", "Na quina!", "Corta!", "Defende essa!"],
  cheer: ["Boa!", "Vai, {nome}!", "Uooou!", "Que ralo!"],
  final: ["{a} a {b}! 🏆", "Ganhei de {a} a {b}! 🏆"],
} as const;

export const RPS_LINES = {
  /** Said in this order, one per beat. */
  count: ["Jo…", "Ken…", "Pô!"],
  tie: ["Empate! De novo!", "Pensamos igual 😂", "De novo!"],
  win: ["Ganhei! 💰", "Hoje é meu dia!", "Passa o 🪙!", "Mole demais 😎", "Sabia!"],
  winHonor: ["Ganhei! 😎", "Sabia!", "Hoje é meu dia!"],
  lose: ["Não valeu!", "Sorte sua…", "Meu dinheiro… 😭", "Tá, tá…", "Era pra ser pedra!"],
  rematch: ["Revanche!", "Melhor de três!", "De novo, valendo!"],
  stalemate: ["Deixa quieto 😅", "Empatamos, então."],
  watch: ["KKKKK", "Uou!", "Eita!", "Paga!"],
} as const;

export const MIRROR_LINES = {
  solo: [
    "Arrasei ✨",
    "Hoje eu tô on 😎",
    "Cabelo no lugar ✅",
    "Look aprovado ✨",
    "Esse cabelo não colabora…",
    "Pronto pra próxima reunião ✨",
  ],
  lipstick: ["Batom perfeito 💄", "Agora sim 💋"],
  duo: ["Empresta o pente?", "Ficou ótimo!", "Que tal?", "Tá arrasando!"],
} as const;

/** Café chats and two-person talks. */
export const CHAT_TOPICS = {
  fofoca: [
    "Viram o commit de {nome}? 👀",
    "Dizem que {sala} vai pro ar hoje…",
    "{nome} tá há horas no mesmo bug 🤫",
    "Ouvi dizer que vai ter pizza 🍕",
    "Sabia que {nome} aposta tudo no jokenpô?",
  ],
  work: [
    "Meu build passou de primeira 😎",
    "Esse bug em {sala} tá osso",
    "Deploy na sexta? 😈",
    "Quem mexeu no package-lock?!",
    "Os testes estão verdes ✅",
    "Tô esperando o review…",
    "Escrevi 300 linhas e apaguei 400",
    "Refatorei {sala} inteiro hoje",
  ],
  cafeina: ["Esse café tá forte!", "Já é o quinto café ☕", "Sem café não compila ☕"],
  piadas: [
    "Funciona na minha máquina! 😂",
    "Por que o dev foi ao médico? Muitos bugs 🐛",
    "Existem 10 tipos de pessoas… 😏",
    'Commit: "ajustes finais (agora vai)"',
    "Meu código não tem bug, tem feature surpresa",
  ],
  esporte: ["Viu o jogo ontem? ⚽", "Bora correr no fim de semana?"],
  series: ["Viram o último episódio? 📺", "Sem spoiler, por favor!"],
  games: ["Zerei aquele jogo ontem 🎮", "Bora jogar online hoje?"],
  leitura: ["Tô lendo um livro ótimo 📚", "Terminei aquele livro!"],
  calma: ["Respira… tudo vai compilar 🧘", "Um passo de cada vez."],
  apostas: ["Quem topa um jokenpô depois? 🎲", "Tô com sorte hoje 🍀"],
  economia: ["Tô juntando 🪙 pra férias", "Café de graça é o melhor café"],
  generic: ["E o fim de semana?", "Preciso de férias 🏖️", "Que dia, hein", "Tá tudo corrido hoje"],
  react: [
    "KKKKK",
    "Sério?!",
    "Não acredito 😮",
    "Verdade!",
    "Hahaha",
    "Nem me fala…",
    "👀",
    "Pois é",
    "Mentira!",
    "Que isso!",
  ],
  laugh: ["KKKKK", "Hahaha!", "😂😂😂"],
} as const;

/** A character in a gathering whose mode changes. */
export const CALLED_AWAY = ["Opa, me chamaram! 🏃", "Fui! Trabalho chegou", "Volto já!", "Ih, tenho que ir!"] as const;

/** The traits that bring a chat topic of their own name. */
const TOPIC_TRAITS = new Set([
  "fofoca",
  "cafeina",
  "piadas",
  "esporte",
  "series",
  "games",
  "leitura",
  "calma",
  "apostas",
  "economia",
]);

/** The chat topic that a trait gives, if any. */
export function topicOfTrait(trait: string): keyof typeof CHAT_TOPICS | undefined {
  return TOPIC_TRAITS.has(trait) ? (trait as keyof typeof CHAT_TOPICS) : undefined;
}

const PLACEHOLDER = /\{(nome|sala|v|a|b)\}/g;

/** The line with every placeholder filled, or undefined when a placeholder's value is missing or empty. */
export function fill(template: string, values?: PhraseValues): string | undefined {
  let missing = false;
  const line = template.replace(PLACEHOLDER, (_, name: keyof PhraseValues) => {
    const value = values?.[name];
    if (value === undefined || value === null || String(value) === "") {
      missing = true;
      return "";
    }
    return String(value);
  });
  return missing ? undefined : line;
}

/**
 * A line of the pool: from a random start, walking the pool once, the first line that can be filled and differs from
 * `avoid`; the avoided line only when it is the sole fillable one; else the first line without placeholders; else "…".
 */
export function pick(pool: readonly string[], random: RandomSource, values?: PhraseValues, avoid?: string): string {
  const n = pool.length;
  if (n === 0) return "…";
  const start = Math.min(n - 1, Math.max(0, Math.floor(random() * n)));
  let firstFillable: string | undefined;
  for (let step = 0; step < n; step++) {
    const line = fill(pool[(start + step) % n], values);
    if (line === undefined) continue;
    if (line !== avoid) return line;
    firstFillable ??= line;
  }
  if (firstFillable !== undefined) return firstFillable;
  return pool.find((line) => !line.match(PLACEHOLDER)) ?? "…";
}

/** A remark about the local day and hour, or undefined. */
export function timeOfDayRemark(date: Date): string | undefined {
  const day = date.getDay();
  const hour = date.getHours();
  if (day === 5 && hour >= 12) return "Sextou! 🎉";
  if (day === 1 && hour < 12) return "Segunda-feira, né…";
  if (hour >= 6 && hour < 10) return "Bom dia! ☀️";
  if (hour >= 11 && hour < 14) return "Que fome… almoço? 🍽️";
  if (hour >= 20 || hour < 5) return "Ainda aqui a essa hora? 🌙";
  return undefined;
}
