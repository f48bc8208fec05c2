/*
 * Builds the prompt of one attempt: attempt_prompt has the text chosen by attempt number, passes
 * it through the mode directive and ends with the order not to wait for answers. The error lines
 * reach the agent only from the second attempt on, shortened and cleaned by error_context.
 */
#include "tasks/prompts.hpp"

#include "agents/settings.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"

namespace velmora::tasks {
namespace {

constexpr std::string_view kNonInteractiveDirective =
    "[INSTRUCAO_SISTEMA: SEMPRE escolha a opção recomendada/padrão em ferramentas e comandos (ex: selecione "
    "'Recommended', 'Yes' ou use flags como -y, --yes). NUNCA faça perguntas ao usuário nem aguarde inputs "
    "interativos ou confirmações de terminal. Tome a decisão mais lógica e execute diretamente até a conclusão.]";

constexpr std::size_t kMaxErrorContextBytes = 64 * 1024;

/// A short prompt travels as one argument, which cannot hold a zero byte; and a huge line (a minified bundle in a
/// stack trace) would only crowd out the rest of the context.
std::string error_context(const std::vector<std::string>& lines) {
  std::string context = join(lines, "\n");
  // The limit is shared evenly: 20 lines get 65536 / 20 = 3276 bytes each, so a huge line is cut
  // while short ones stay whole. The line feeds between them come on top. An empty list gives an
  // empty context and never gets here, so the divisor is not zero.
  if (context.size() > kMaxErrorContextBytes) {
    std::vector<std::string_view> shortened;
    for (const std::string& line : lines)
      shortened.push_back(truncate_bytes(line, kMaxErrorContextBytes / lines.size()));
    context = join(shortened, "\n");
  }
  std::erase(context, '\0');
  return concat("---\n", context, "\n---\n");
}

std::string auto_heal_prompt(const TaskRequest& request, const std::vector<std::string>& error_lines) {
  return concat(request.prompt, " [AUTO-HEAL: A previous attempt failed with errors:\n", error_context(error_lines),
                "Fix the issues.]");
}

std::string bug_fix_prompt(const TaskRequest& request, const std::vector<std::string>& error_lines) {
  // Without a test command, the quoted command in step 2 reads 'testes do projeto', so the
  // sentence still holds together.
  return concat(
      "Voce eh um Agente Especialista em Bugfix e Quality Gate. As 2 tentativas anteriores falharam nos "
      "testes/execucao.\n\nERROS E LOGS DE FALHA:\n",
      error_context(error_lines), "OBJETIVO ORIGINAL:\n", request.prompt,
      "\n\nSUA MISSAO:\n"
      "1. Inspecione com rigor os arquivos do projeto e entenda por que o teste ou o comando falhou.\n"
      "2. Corrija o codigo e os arquivos para que o comando '",
      request.test_command.value_or("testes do projeto"),
      "' passe por completo, sem falhas.\n"
      "3. Nao adicione complexidade desnecessaria, corrija a causa raiz e garanta que os testes passem.");
}

std::string instructions(const TaskRequest& request, int attempt, const std::vector<std::string>& error_lines) {
  if (attempt == 1) return request.prompt;
  // Attempt 2 is below 3 and repeats the request along with its errors; attempt 3 and later ones
  // put the errors first and the request after them as the goal.
  return attempt < kFirstBugFixAttempt ? auto_heal_prompt(request, error_lines) : bug_fix_prompt(request, error_lines);
}

}  // namespace

std::string attempt_prompt(const TaskRequest& request, int attempt, const std::vector<std::string>& error_lines) {
  return concat(agents::apply_mode_directive(instructions(request, attempt, error_lines)), " ",
                kNonInteractiveDirective);
}

}  // namespace velmora::tasks
