// Squads: named teams of role agents that work on one briefing phase by phase. The built-in squads' prompts are what
// the agents are told, word for word.

export interface SquadMember {
  /** The member's identity within its squad: others name it in `dependsOn`. */
  role: string;
  /** The standing instruction that opens the member's task prompt. */
  prompt: string;
  /** Whole number above 0; absent means the member's position in the list, counted from 1. */
  phase?: number;
  /** Roles of the same squad that must run in an earlier phase. */
  dependsOn?: string[];
}

/**
 * Squad name to its ordered members; key order is the order in which squads are listed. A name is free text, so
 * "__proto__" or "constructor" can be a squad: read and write a map only through `squadMembers`, `hasSquad` and
 * `withSquad`, never with `map[name]`.
 */
export type SquadMap = Record<string, SquadMember[]>;

export const DEFAULT_SQUAD = "Caçador de Bugs";

export const builtInSquads: SquadMap = {
  "Caçador de Bugs": [
    {
      role: "Investigador & Reprodução (QA)",
      phase: 1,
      prompt:
        "Localize a causa raiz do bug relatado no briefing. Escreva um teste automatizado que reproduza o problema fielmente. O teste DEVE falhar inicialmente para provar o bug.",
    },
    {
      role: "Corretor Cirúrgico",
      phase: 2,
      prompt:
        "Modifique cirurgicamente o código da aplicação até que o teste de reprodução passe com sucesso. NÃO remova nem enfraqueça as asserções do teste.",
    },
    {
      role: "Validador de Regressão",
      phase: 3,
      prompt:
        "Execute a suíte de testes completa e build do projeto. Garanta zero regressões e remova logs/artefatos temporários de depuração.",
    },
  ],
  "Fábrica de Aplicações": [
    {
      role: "Arquiteto de Software",
      phase: 1,
      prompt:
        "Aja como arquiteto de software. Estruture os modelos de dados, schemas e contratos de API para este projeto. Crie arquivos de arquitetura na pasta raiz.",
    },
    {
      role: "Engenheiro Backend",
      phase: 2,
      prompt:
        "Aja como desenvolvedor backend. Leia a documentação de arquitetura e implemente a persistência, rotas e regras de negócio.",
    },
    {
      role: "Engenheiro Frontend",
      phase: 3,
      prompt:
        "Aja como desenvolvedor frontend. Implemente a UI/componentes em React integrando diretamente com as rotas e contratos de backend já criados.",
    },
  ],
  "Construtor de Recursos": [
    {
      role: "Designer de Contratos",
      phase: 1,
      prompt:
        "Defina os contratos de dados e endpoints (schemas, validações e tipos TypeScript/Rust) necessários para a nova funcionalidade.",
    },
    {
      role: "Desenvolvedor Backend",
      phase: 2,
      prompt: "Implemente as APIs, banco de dados e testes unitários seguindo estritamente os contratos definidos.",
    },
    {
      role: "Desenvolvedor Frontend",
      phase: 3,
      prompt:
        "Implemente a interface de usuário consumindo diretamente os endpoints prontos, tratando estados de carregamento, sucesso e erro.",
    },
  ],
  "Guardião de Segurança": [
    {
      role: "Auditor Cético / Red Team",
      phase: 1,
      prompt:
        "Aja como hacker ético e auditor adversário. Inspecione o código buscando falhas de injeção, race conditions, vazamentos de dados, bypass de autenticação e inputs não sanitizados.",
    },
    {
      role: "Especialista em Defesa / Blue Team",
      phase: 2,
      prompt:
        "Aplique correções cirúrgicas de blindagem para todas as vulnerabilidades e brechas identificadas pelo auditor, com validações nos limites de confiança.",
    },
    {
      role: "Validador de Hardening & Compliance",
      phase: 3,
      prompt:
        "Escreva testes automatizados de segurança comprovando a mitigação de cada falha identificada sem introduzir quebras ou regressões.",
    },
  ],
  "Landing Page Rápida": [
    {
      role: "Designer & Copywriter",
      phase: 1,
      prompt:
        "Defina a estrutura visual, tipografia moderna (Tailwind CDN / CSS nativo), paleta de cores e crie copy persuasiva com proposta de valor clara e CTAs de conversão.",
    },
    {
      role: "Desenvolvedor Frontend",
      phase: 2,
      prompt:
        "Crie a landing page completa em index.html responsiva para desktop e mobile, com navegação suave, seções dinâmicas em JavaScript puro e visual limpo.",
    },
    {
      role: "Otimizador SEO & Performance",
      phase: 3,
      prompt:
        "Adicione metadados OpenGraph, favicons, tags semânticas HTML5, atributos de acessibilidade (ARIA) e garanta tempo de carregamento ultrarrápido.",
    },
  ],
  "App Web Fullstack": [
    {
      role: "Arquiteto de Soluções",
      phase: 1,
      prompt:
        "Projete a arquitetura do aplicativo web: estruture contratos de API, modelo de dados, schemas e estrutura de pastas modular.",
    },
    {
      role: "Engenheiro de APIs & Backend",
      phase: 2,
      dependsOn: ["Arquiteto de Soluções"],
      prompt: "Implemente os endpoints da API, regras de negócio, persistência e validações rigorosas de entrada.",
    },
    {
      role: "Engenheiro de Interface & Frontend",
      phase: 3,
      dependsOn: ["Engenheiro de APIs & Backend"],
      prompt:
        "Desenvolva a UI em React com design responsivo, gerenciamento de estado previsível e integração aos endpoints de backend.",
    },
    {
      role: "Engenheiro de QA & E2E",
      phase: 4,
      dependsOn: ["Engenheiro de Interface & Frontend"],
      prompt:
        "Crie a suíte de testes de integração e ponta a ponta, valide o fluxo completo do usuário e comprove que o build compila sem erros.",
    },
  ],
  "Acelerador de Desempenho": [
    {
      role: "Profiler de Gargalos",
      phase: 1,
      prompt:
        "Analise o código procurando gargalos de CPU/memória, consultas lentas/N+1, re-renderizações desnecessárias e loops ineficientes.",
    },
    {
      role: "Otimizador de Código",
      phase: 2,
      dependsOn: ["Profiler de Gargalos"],
      prompt:
        "Refatore os trechos críticos aplicando cache adequado, algoritmos de menor complexidade assintótica e carregamento sob demanda.",
    },
  ],
  "Desenvolvedor Fullstack": [
    {
      role: "Analista de Requisitos",
      phase: 1,
      prompt:
        "Analise a funcionalidade solicitada e documente detalhadamente os casos de uso, regras de negócio e critérios de aceite.",
    },
    {
      role: "Desenvolvedor Backend",
      phase: 2,
      dependsOn: ["Analista de Requisitos"],
      prompt:
        "Implemente exclusivamente as APIs e lógica de backend necessárias para a funcionalidade, incluindo testes.",
    },
    {
      role: "Desenvolvedor Frontend",
      phase: 3,
      dependsOn: ["Desenvolvedor Backend"],
      prompt: "Implemente exclusivamente a interface de usuário e a integração com as APIs de backend criadas.",
    },
    {
      role: "Engenheiro de QA",
      phase: 4,
      dependsOn: ["Desenvolvedor Frontend"],
      prompt: "Valide a entrega de ponta a ponta, execute a build e garanta que todos os testes passem.",
    },
  ],
  "Cirurgião de Código": [
    {
      role: "Analista de Código",
      phase: 1,
      prompt:
        "Analise o código buscando por dívidas técnicas, acoplamento excessivo e oportunidades de melhoria de desempenho.",
    },
    {
      role: "Especialista em Refatoração",
      phase: 2,
      prompt: "Refatore o código seguindo as melhores práticas de Clean Code e SOLID, baseado na análise prévia.",
    },
    {
      role: "Validador de Integridade",
      phase: 3,
      prompt:
        "Execute a suíte de testes e o build para comprovar que nenhuma funcionalidade existente foi quebrada após a refatoração.",
    },
  ],
  "Infraestrutura & Documentação": [
    {
      role: "Engenheiro de Infraestrutura",
      phase: 1,
      prompt: "Crie ou atualize os scripts de infraestrutura (Dockerfile, CI/CD, scripts de build/run) para o projeto.",
    },
    {
      role: "Tech Writer",
      phase: 2,
      prompt:
        "Escreva ou atualize a documentação técnica (README, guias de deploy, arquitetura) refletindo a realidade atual do código.",
    },
  ],
  "Esquadrão Ponta a Ponta": [
    {
      role: "Product Manager",
      phase: 1,
      prompt: "Escreva as especificações do produto, jornadas do usuário e requisitos técnicos essenciais.",
    },
    {
      role: "Arquiteto",
      phase: 2,
      prompt: "Crie o design do sistema e defina a stack tecnológica e modelagem de dados baseada nas especificações.",
    },
    {
      role: "Desenvolvedor Backend",
      phase: 3,
      prompt: "Implemente o backend completo, rotas, regras de negócio e persistência.",
    },
    {
      role: "Desenvolvedor Frontend",
      phase: 4,
      prompt: "Implemente a interface de usuário e integração com o backend.",
    },
    {
      role: "Engenheiro de QA",
      phase: 5,
      prompt: "Crie testes automatizados ponta a ponta, valide o build e garanta a qualidade da entrega final.",
    },
  ],
  "Especialista em Criação de SaaS": [
    {
      role: "Arquiteto SaaS, Produto & Modelagem de Dados",
      phase: 1,
      prompt:
        "Projete a arquitetura completa do SaaS de nível empresarial: defina isolamento multi-tenant estrito (schema dedicado ou tenant_id scoping), modelo relacional com suporte a múltiplos workspaces por usuário, sistema de permissões granulares RBAC (Owner, Admin, Member, Billing), matriz de planos e limites de cota (Free, Pro, Enterprise com soft/hard limits), contratos de eventos de webhook (Stripe/pagamentos) com idempotência, e especificação OpenAPI completa de todas as rotas de autenticação, workspace, billing e core da aplicação.",
    },
    {
      role: "Engenheiro Backend, Multi-tenancy & Billing Resiliente",
      phase: 2,
      dependsOn: ["Arquiteto SaaS, Produto & Modelagem de Dados"],
      prompt:
        "Implemente o backend completo do SaaS: middleware que injeta tenant_id no contexto de cada requisição e força scoping em todas as consultas ao banco; autenticação robusta (JWT com refresh token rotativo ou sessões seguras); controle RBAC em rotas sensíveis; sistema de faturamento com Stripe (checkout sessions, customer portal, processamento idempotente de webhooks com verificação criptográfica de assinatura); trilha de auditoria imutável (tabela audit_events); e tratamento de erros padronizado RFC 7807.",
    },
    {
      role: "Engenheiro Frontend, Design System & UX SaaS",
      phase: 3,
      dependsOn: ["Engenheiro Backend, Multi-tenancy & Billing Resiliente"],
      prompt:
        "Desenvolva o frontend completo do SaaS em React: crie shell de aplicação profissional com layout responsivo (sidebar colapsável, switcher de múltiplos workspaces, alternador light/dark mode); fluxo guiado de onboarding; telas de gestão de time com convites por link/e-mail e atribuição de papéis RBAC; página de billing com tabela de planos interativa, consumo de cotas de uso e redirecionamento para o Customer Portal; e consumo reativo dos endpoints com skeleton loaders, tratamento de erros amigável e optimistic UI.",
    },
    {
      role: "Auditor de Segurança & Penetração Cross-Tenant",
      phase: 4,
      dependsOn: ["Engenheiro Frontend, Design System & UX SaaS"],
      prompt:
        "Execute auditoria adversária e blindagem de segurança no SaaS: escreva testes de segurança automatizados provando que o Tenant A JAMAIS consegue ler, editar ou deletar dados do Tenant B mesmo manipulando IDs na URL (cross-tenant penetration test); proteja contra injeções SQL/NoSQL e XSS; aplique rate limiting por IP e por tenant_id; configure cabeçalhos HTTP estritos (CSP, CORS restrito, HSTS); e sanitize dados sensíveis impedindo vazamento de tokens ou PII em logs.",
    },
    {
      role: "Engenheiro de DevOps, Docker & CI/CD",
      phase: 5,
      dependsOn: ["Auditor de Segurança & Penetração Cross-Tenant"],
      prompt:
        "Configure a infraestrutura e automação do SaaS: escreva Dockerfile multi-stage otimizado para produção e arquivo docker-compose.yml pronto para desenvolvimento local com banco de dados; configure rotas de sondagem /healthz (liveness) e /readyz (readiness com teste de conexão ao banco); crie pipeline de CI/CD (GitHub Actions) com lint, testes automatizados e validação de build; e documente variáveis de ambiente em arquivo .env.example completo.",
    },
    {
      role: "Engenheiro de QA, E2E & Observabilidade",
      phase: 6,
      dependsOn: ["Engenheiro de DevOps, Docker & CI/CD"],
      prompt:
        "Valide o ciclo de vida completo do SaaS: implemente testes ponta a ponta (E2E) cobrindo cadastro -> onboarding -> convite de membros com RBAC -> simulação de upgrade de plano via webhook mockado -> operações core no workspace. Configure logs estruturados em JSON com injeção de tenant_id e trace_id para observabilidade, e comprove que todos os testes passem 100% verdes e o build de produção compile sem erros.",
    },
  ],
};

/** Names that earlier versions used for built-in squads; a stored squad under one of them is never loaded. */
export const RESERVED_SQUAD_NAMES: readonly string[] = [
  "app_factory",
  "tdd_bugfix",
  "api_first_feature",
  "adversarial_hardening",
  "perf_optimizer",
  "fullstack_feature",
  "security_audit",
  "refactor_engine",
  "devops_docs",
  "end_to_end_delivery",
  "cinema_site",
];

export function hasSquad(map: SquadMap, name: string): boolean {
  return Object.hasOwn(map, name);
}

/** The squad's members, or undefined when the map has no squad of that name. */
export function squadMembers<Member = SquadMember>(
  map: Readonly<Record<string, Member[]>>,
  name: string,
): Member[] | undefined {
  return Object.hasOwn(map, name) ? map[name] : undefined;
}

/** A copy of the map with the squad set: an existing squad keeps its place, a new one goes last. */
export function withSquad(map: SquadMap, name: string, members: SquadMember[]): SquadMap {
  const entries = Object.entries(map);
  const at = entries.findIndex(([key]) => key === name);
  if (at >= 0) entries[at] = [name, members];
  else entries.push([name, members]);
  // Unlike assignment, fromEntries defines own properties, so a squad named "__proto__" stays a squad.
  return Object.fromEntries(entries);
}

export function isBuiltInSquad(name: string): boolean {
  return Object.hasOwn(builtInSquads, name);
}

/** Whether a stored or imported squad may take this name. */
export function isCustomSquadNameAllowed(name: string): boolean {
  return !isBuiltInSquad(name) && !RESERVED_SQUAD_NAMES.includes(name);
}

function isNonBlankText(value: unknown): value is string {
  return typeof value === "string" && value.trim() !== "";
}

/** A member as stored or imported: roles named in `dependsOn` and cycles are the phase planner's to check. */
export function isValidSquadMember(value: unknown): value is SquadMember {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return false;
  const member = value as Record<string, unknown>;
  if (!isNonBlankText(member.role) || !isNonBlankText(member.prompt)) return false;
  if (member.phase !== undefined && !(Number.isInteger(member.phase) && (member.phase as number) > 0)) return false;
  if (member.dependsOn !== undefined) {
    if (!Array.isArray(member.dependsOn) || !member.dependsOn.every((role) => typeof role === "string")) return false;
  }
  return true;
}

/**
 * The squads map from its stored JSON text: the built-in squads, then every stored squad whose name is allowed and
 * whose members are all valid. A stored squad can never replace a built-in one.
 */
export function restoreSquads(stored: string | null): SquadMap {
  if (stored === null) return { ...builtInSquads };
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored);
  } catch (error) {
    console.error("Squads salvos ilegíveis:", error);
    return { ...builtInSquads };
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return { ...builtInSquads };
  const entries: [string, SquadMember[]][] = Object.entries(builtInSquads);
  for (const [name, members] of Object.entries(parsed)) {
    if (!isCustomSquadNameAllowed(name) || !Array.isArray(members) || !members.every(isValidSquadMember)) continue;
    entries.push([name, members]);
  }
  return Object.fromEntries(entries);
}
