import { Bug, Code, Layers, Rocket, ShieldCheck, Users, Wrench, Zap, type LucideIcon } from "lucide-react";

export interface SquadDescription {
  icon: LucideIcon;
  /** A Tailwind text colour class. */
  colorClass: string;
  description: string;
}

/** What the squad guide says of each built-in squad. */
export const squadDescriptions: ReadonlyMap<string, SquadDescription> = new Map([
  [
    "Caçador de Bugs",
    {
      icon: Bug,
      colorClass: "text-amber-400",
      description:
        "Diagnóstico e correção cirúrgica de defeitos com garantia de testes que falham antes e passam depois.",
    },
  ],
  [
    "Landing Page Rápida",
    {
      icon: Rocket,
      colorClass: "text-cyan-400",
      description:
        "Criação ágil de páginas web responsivas, com copy de alta conversão, design moderno e SEO otimizado.",
    },
  ],
  [
    "App Web Fullstack",
    {
      icon: Code,
      colorClass: "text-indigo-400",
      description:
        "Arquitetura e desenvolvimento completo: modelagem de dados, APIs backend, interface React e validação E2E.",
    },
  ],
  [
    "Guardião de Segurança",
    {
      icon: ShieldCheck,
      colorClass: "text-rose-400",
      description:
        "Auditoria adversária (Red Team), mitigação de brechas (Blue Team) e testes de conformidade estrita.",
    },
  ],
  [
    "Fábrica de Aplicações",
    {
      icon: Layers,
      colorClass: "text-emerald-400",
      description:
        "Geração completa de novas aplicações a partir do zero: arquitetura de contratos, backend e frontend.",
    },
  ],
  [
    "Construtor de Recursos",
    {
      icon: Zap,
      colorClass: "text-purple-400",
      description: "Implementação focada de novas funcionalidades incrementais sobre contratos e rotas bem definidas.",
    },
  ],
  [
    "Acelerador de Desempenho",
    {
      icon: Zap,
      colorClass: "text-yellow-400",
      description: "Análise e eliminação de gargalos de CPU/memória com algoritmos eficientes e estratégias de cache.",
    },
  ],
  [
    "Cirurgião de Código",
    {
      icon: Wrench,
      colorClass: "text-blue-400",
      description:
        "Refatoração profunda para eliminação de dívidas técnicas e duplicações sem quebrar testes existentes.",
    },
  ],
  [
    "Infraestrutura & Documentação",
    {
      icon: Layers,
      colorClass: "text-slate-400",
      description:
        "Automação de scripts de deploy, containers Docker, CI/CD e elaboração de documentação técnica viva.",
    },
  ],
  [
    "Esquadrão Ponta a Ponta",
    {
      icon: Users,
      colorClass: "text-teal-400",
      description: "Pipeline completo de produto cobrindo desde requisitos funcionais e arquitetura até frontend e QA.",
    },
  ],
  [
    "Especialista em Criação de SaaS",
    {
      icon: Rocket,
      colorClass: "text-violet-400",
      description:
        "Pipeline de 6 fases para SaaS de alta escala: modelagem multi-tenant & RBAC, backend com Stripe idempotente, frontend profissional, segurança cross-tenant, Docker/CI/CD e testes E2E.",
    },
  ],
  [
    "Desenvolvedor Fullstack",
    {
      icon: Code,
      colorClass: "text-sky-400",
      description:
        "Entrega de uma funcionalidade de ponta a ponta: requisitos documentados, backend, interface integrada e validação final.",
    },
  ],
]);

/** How the guide shows a squad without a description of its own: every custom squad. */
export const customSquadDescription: SquadDescription = {
  icon: Users,
  colorClass: "text-cyan-400",
  description: "Squad personalizado de automação multi-agente.",
};
