#include "tasks/task_output.hpp"

#include "base/json.hpp"

namespace velmora::tasks {

rt::Task<> TaskOutput::write(std::string text) const {
  const auto turn = co_await turn_.acquire();
  co_await log_.send(text);
  host_.emit_output("task-output", task_id_, text);
}

void TaskOutput::emit_token_usage(Usage usage) const {
  host_.emit("token-usage", json::object{{"id", task_id_}, {"tokens", usage.tokens}, {"cost", usage.cost}});
}

}  // namespace velmora::tasks
