#include "squads/pruning.hpp"

namespace velmora::squads {

rt::Task<> startup_prune_folder(ipc::AppHandle&, std::string) { co_return; }

}  // namespace velmora::squads
