#include "app/backend.hpp"

#include "agents/commands.hpp"
#include "agents/control.hpp"
#include "agents/saved_agents.hpp"
#include "agents/settings.hpp"
#include "base/files.hpp"
#include "db/database.hpp"
#include "db/retention.hpp"
#include "devserver/commands.hpp"
#include "devserver/manager.hpp"
#include "git/commands.hpp"
#include "runtime/spawn.hpp"
#include "runtime/survivors.hpp"
#include "squads/commands.hpp"
#include "squads/pruning.hpp"
#include "squads/recovery.hpp"
#include "tasks/commands.hpp"
#include "workspace/commands.hpp"

namespace velmora {
namespace {

std::unique_ptr<db::DbState> open_database(const std::string& data_directory) {
  try {
    return db::open_database(data_directory);
  } catch (const Error& failure) {
    throw Error("Falha ao inicializar o banco de dados: " + failure.text());
  }
}

}  // namespace

Backend::Backend(ipc::Host& host) : app_(host) {
  app_.manage(std::make_unique<agents::PtyState>());
  app_.manage(std::make_unique<devserver::DevServerManager>());
  app_.manage(std::make_unique<squads::Recoveries>());

  commands_.add("prune_old_logs", db::prune_old_logs, "days", "daysToKeep");
  commands_.add("purge_all_data", db::purge_all_data);
  agents::register_commands(commands_);
  tasks::register_commands(commands_);
  squads::register_commands(commands_);
  git::register_commands(commands_);
  workspace::register_commands(commands_);
  devserver::register_commands(commands_);
}

bool Backend::claim(const std::string& data_directory) {
  if (!instance_) instance_ = InstanceLock::try_take(data_directory);
  return instance_.has_value();
}

void Backend::start(const std::string& data_directory) {
  // Another process's tasks, worktrees and database are not this one's to settle.
  if (!claim(data_directory)) throw Error(kAlreadyRunning);
  // What an earlier run of this directory left running (it was killed, or crashed) would go on changing the worktrees
  // that this one is about to settle.
  process_mark_ = canonical_or_same(data_directory);
  rt::end_marked_processes(process_mark_);
  rt::mark_started_processes(process_mark_);
  app_.manage(open_database(data_directory)).writer.try_with([&](db::Connection& writer) {
    agents::apply_stored_settings(writer);
    agents::mark_working_agents_interrupted(writer);
    rt::spawn(squads::startup_prune(app_, db::list_work_folders(writer)));
  });
}

void Backend::end_page_sessions() { agents::end_interactive_sessions(*app_.try_state<agents::PtyState>()); }

void Backend::stop_everything() {
  agents::kill_all_sessions(*app_.try_state<agents::PtyState>());
  devserver::stop_preview_for_folder(*app_.try_state<devserver::DevServerManager>(), std::nullopt);
  // What left the trees above: daemons that an agent, a test command or a dev server double-forked.
  if (!process_mark_.empty()) rt::end_marked_processes(process_mark_);
}

}  // namespace velmora
