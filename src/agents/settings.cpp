/*
 * Keeps the effort level, the permission mode and the agent modes for the whole process and hands
 * out copies of them. Effort and permission mode begin with an environment variable or a default
 * on first use; stored values are applied over them at start-up. A change by command sets the
 * value in memory first and then queues a write to the database. Text is held only as views of
 * static strings, so new text has to pass a lookup in the tables of choices before it can be set.
 */
#include "agents/settings.hpp"

#include <mutex>
#include <shared_mutex>
#include <span>

#include "base/environment.hpp"
#include "base/text.hpp"
#include "db/database.hpp"

namespace velmora::agents {
namespace {

using Choices = std::span<const std::string_view>;

constexpr std::string_view kEffortLevels[] = {"low", "medium", "high", "xhigh", "max"};
constexpr std::string_view kPermissionModes[] = {"manual",     "auto", "prompt", "dontAsk", "plan", "bypassPermissions",
                                                 "acceptEdits"};

constexpr std::string_view kEffortKey = "effort";
constexpr std::string_view kPermissionModeKey = "permission_mode";
// Ties each database key to its flag, so that loading and storing walk the same list.
constexpr std::pair<std::string_view, bool AgentModes::*> kModeKeys[] = {
    {"mode_caveman", &AgentModes::caveman},
    {"mode_ponytail", &AgentModes::ponytail},
    {"mode_auto_graphify", &AgentModes::auto_graphify}};

// Begins with a space, since it is appended straight to the prompt.
constexpr std::string_view kCavemanDirective =
    " [MODO_CAVEMAN: Responda de forma extremamente concisa, estilo caveman inteligente. Elimine todo texto "
    "desnecessário, preâmbulos, cumprimentos e enrolação. Mantenha exatos apenas código, comandos, caminhos de "
    "arquivos e termos técnicos. Vá direto ao ponto sem floreios.]";
constexpr std::string_view kPonytailDirective =
    " [MODO_PONYTAIL: Aja como desenvolvedor sênior minimalista (lazy developer). O melhor código é o código nunca "
    "escrito. Aplique YAGNI com rigor absoluto: sem abstrações não solicitadas, sem interfaces para implementação "
    "única, sem código 'para depois'. Use recursos nativos e stdlib antes de qualquer dependência. Menor diff "
    "funcional e mais simples vence.]";

/// Holds only values whose copy cannot fail, so this lock cannot be poisoned.
template <class T>
class Setting {
  // A string_view passes this check without owning its text, so a setting may only be given views
  // that live as long as the process.
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit Setting(T initial) : value_(initial) {}

  T get() const {
    const std::shared_lock lock(mutex_);
    return value_;
  }

  void set(T value) {
    const std::unique_lock lock(mutex_);
    value_ = value;
  }

 private:
  mutable std::shared_mutex mutex_;
  T value_;
};

/// The table's own entry, which lives as long as the process.
std::optional<std::string_view> find_choice(Choices choices, std::string_view text) {
  const auto found = std::find(choices.begin(), choices.end(), text);
  return found == choices.end() ? std::nullopt : std::optional(*found);
}

std::string_view initial_choice(Choices choices, const char* variable, std::string_view fallback) {
  // Trimmed but not lowered: VELMORA_EFFORT=LOW matches nothing and gives the fallback "high".
  return find_choice(choices, trim(env_text(variable).value_or(""))).value_or(fallback);
}

std::string apply_choice(Setting<std::string_view>& setting, Choices choices, std::string_view text,
                         std::string_view refusal) {
  const auto choice = find_choice(choices, text);
  if (!choice) throw Error(concat(refusal, " Valores aceitos: ", join(choices, ", ")));
  // Reached only with an accepted value, so a refusal leaves the setting as it was. The table's
  // view is kept, not the caller's text, which may be gone after the call.
  setting.set(*choice);
  return std::string(*choice);
}

Setting<std::string_view>& effort_setting() {
  // Built on the first call, so the environment is read only once.
  static Setting setting(initial_choice(kEffortLevels, "VELMORA_EFFORT", "high"));
  return setting;
}

Setting<std::string_view>& permission_mode_setting() {
  static Setting setting(initial_choice(kPermissionModes, "VELMORA_PERMISSION_MODE", "bypassPermissions"));
  return setting;
}

Setting<AgentModes>& modes_setting() {
  static Setting setting(AgentModes{});
  return setting;
}

void store(ipc::AppHandle& app, std::string_view key, std::string_view value) {
  // Without a database state the change holds for this process only.
  if (auto* database = app.try_state<db::DbState>()) {
    // The setting holds already; an index run must not freeze the window that changed it.
    db::write_soon(*database, [key = std::string(key), value = std::string(value)](db::Connection& writer) {
      db::write_setting(writer, key, value);
    });
  }
}

}  // namespace

bool is_effort_level(std::string_view text) { return is_one_of(text, kEffortLevels); }

std::string current_effort() { return std::string(effort_setting().get()); }

std::string current_permission_mode() { return std::string(permission_mode_setting().get()); }

AgentModes read_agent_mode_flags() { return modes_setting().get(); }

std::string apply_effort_level(std::string_view effort) {
  // Lowering is possible because every level in the table is lower case.
  return apply_choice(effort_setting(), kEffortLevels, to_lower(trim(effort)), "Nível de esforço inválido.");
}

std::string apply_permission_mode(std::string_view mode) {
  // Case is kept because "dontAsk" and others contain capitals; lowered text could not match them.
  return apply_choice(permission_mode_setting(), kPermissionModes, trim(mode), "Modo de permissão inválido.");
}

void apply_agent_mode_flags(AgentModes modes) { modes_setting().set(modes); }

std::string apply_mode_directive(std::string_view prompt) {
  const AgentModes modes = read_agent_mode_flags();
  return concat(prompt, modes.caveman ? kCavemanDirective : "", modes.ponytail ? kPonytailDirective : "");
}

void apply_stored_settings(db::Connection& connection) {
  if (const auto mode = db::read_setting(connection, kPermissionModeKey)) {
    // A stored value that is refused must not keep the settings after it from being restored.
    unless_error([&] { apply_permission_mode(*mode); });
  }
  if (const auto effort = db::read_setting(connection, kEffortKey)) unless_error([&] { apply_effort_level(*effort); });
  AgentModes modes;
  // Only the exact text "true" switches a flag on; a missing key, "TRUE" or "true " leaves it off.
  for (const auto& [key, flag] : kModeKeys) modes.*flag = db::read_setting(connection, key) == "true";
  apply_agent_mode_flags(modes);
}

std::string set_effort(ipc::AppHandle& app, const std::string& effort) {
  // A refused text throws here, before anything is stored. What is stored is the normal form, not
  // the text given.
  std::string applied = apply_effort_level(effort);
  store(app, kEffortKey, applied);
  return applied;
}

std::string set_permission_mode(ipc::AppHandle& app, const std::string& mode) {
  std::string applied = apply_permission_mode(mode);
  store(app, kPermissionModeKey, applied);
  return applied;
}

AgentModes set_agent_modes(ipc::AppHandle& app, bool caveman, bool ponytail, std::optional<bool> auto_graphify) {
  const AgentModes modes{caveman, ponytail, auto_graphify.value_or(read_agent_mode_flags().auto_graphify)};
  apply_agent_mode_flags(modes);
  // All three are written, even those that did not change, each as a write of its own.
  for (const auto& [key, flag] : kModeKeys) store(app, key, modes.*flag ? "true" : "false");
  return modes;
}

}  // namespace velmora::agents
