/*
 * Carries the page's calls in and their answers and events out. receive() splits a message into id
 * and JSON, route() hands the decoded call to a component's operation or to the invoke handler,
 * and the resolver made for that id posts the answer to the outbox. route_to() has to come before
 * the first message, because routing reads what it sets without a lock. The listened events and
 * the waiting long answers each have their own mutex, since events and answers may come from other
 * threads.
 */
#include "shell/bridge.hpp"

#include <stdexcept>
#include <utility>
#include <variant>

#include "base/error.hpp"
#include "base/uuid.hpp"
#include "ipc/host.hpp"

namespace velmora::shell {
namespace {

/// A text answer longer than this waits to be fetched.
constexpr std::size_t kFetchedTextBytes = 1 << 20;

std::string event_name(const boost::json::value& args) {
  std::string event = wire::required_text(args, "event");
  if (!ipc::is_valid_event_name(event)) {
    throw Error("Event names may hold only letters, digits, '-', '/', ':' and '_'");
  }
  return event;
}

}  // namespace

Bridge::Bridge(Outbox& outbox) : outbox_(outbox) {}

void Bridge::route_to(ipc::InvokeHandler invoke_handler, std::vector<Component> components, Permissions permissions) {
  invoke_handler_ = std::move(invoke_handler);
  components_ = std::move(components);
  components_.push_back(event_component());
  permissions_ = std::move(permissions);
}

std::optional<std::uint64_t> Bridge::receive(std::string_view message) {
  const std::optional<wire::Envelope> envelope = wire::open_envelope(message);
  if (!envelope) return std::nullopt;
  // The id is captured by value, because the envelope is gone by the time a handler answers later.
  const ipc::Resolver resolve = [this, id = envelope->id](ipc::Answer answer) {
    outbox_.post_answer(id, encode_answer(id, std::move(answer)));
  };
  // This runs under a C callback of WebKit, which an exception would end the process in. A defect of a handler is
  // answered too: the page would otherwise wait for ever.
  try {
    route(wire::decode_call(envelope->json), resolve);
  } catch (const Error& error) {
    resolve({.ok = false, .text = error.text()});
  } catch (const std::exception& defect) {
    resolve({.ok = false, .text = defect.what()});
  } catch (...) {
    resolve({.ok = false, .text = "unknown failure"});
  }
  // The id is returned for a rejected call too, since that call has its answer as well.
  return envelope->id;
}

void Bridge::route(wire::Call call, const ipc::Resolver& resolve) {
  if (call.component) {
    // An operation takes JSON only, so a payload of bytes reaches it as null.
    const auto* args = std::get_if<boost::json::value>(&call.payload);
    allowed_operation(*call.component, call.command)(args ? *args : boost::json::value(), resolve);
    return;
  }
  // The resolver is copied, so receive() can still reject the call when the handler throws. A
  // handler that returns false must leave the command in place, as the error text below reads it.
  ipc::Invoke invoke{.command = std::move(call.command), .payload = std::move(call.payload), .resolve = resolve};
  if (!invoke_handler_(invoke)) throw Error("Command " + invoke.command + " not found");
}

const Operation& Bridge::allowed_operation(const std::string& component, const std::string& operation) const {
  const std::string name = component + "." + operation;
  // Permission is checked before existence, so a component that does not exist is also reported as
  // "not allowed" unless the permissions name it.
  if (!permissions_.allows(component, operation)) throw Error(name + " not allowed");
  // A component of the right name that lacks the operation does not end the search. The first one
  // that has it wins, and the bridge's own "event" stands last. The returned reference points into
  // components_ and holds until route_to() replaces them.
  for (const Component& candidate : components_) {
    if (candidate.name == component && candidate.operations.contains(operation)) {
      return candidate.operations.at(operation);
    }
  }
  throw Error(name + " not available");
}

Component Bridge::event_component() {
  const auto listen = [this](const boost::json::value& args, const ipc::Resolver& resolve) {
    const std::lock_guard lock(listened_mutex_);
    listened_.insert(event_name(args));
    // The answer is posted with the lock still held. An emit() on another thread that sees the new
    // listener therefore posts its event after this answer.
    resolve(done());
  };
  const auto unlisten = [this](const boost::json::value& args, const ipc::Resolver& resolve) {
    const std::lock_guard lock(listened_mutex_);
    listened_.erase(event_name(args));
    resolve(done());
  };
  return {.name = "event", .operations = {{"listen", listen}, {"unlisten", unlisten}}};
}

std::string Bridge::encode_answer(std::uint64_t id, ipc::Answer answer) {
  if (answer.ok && answer.is_text) ipc::whole_text(answer);
  // Measured after whole_text(), on the text as it will be sent. A text of exactly 1,048,576 bytes
  // still goes inline; one byte more makes it wait. A failure goes inline at any length.
  if (!answer.ok || !answer.is_text || answer.text.size() <= kFetchedTextBytes) {
    return wire::encode_answer(id, std::move(answer));
  }
  std::string token = new_uuid();
  std::string message = wire::encode_fetch(id, token);
  const std::lock_guard lock(waiting_mutex_);
  // The text is stored before the message with its token is returned for posting, so the page
  // cannot ask for it too early.
  waiting_answers_.insert_or_assign(std::move(token), std::move(answer.text));
  return message;
}

std::optional<std::string> Bridge::take_fetched_answer(std::string_view token) {
  const std::lock_guard lock(waiting_mutex_);
  const auto waiting = waiting_answers_.find(token);
  if (waiting == waiting_answers_.end()) return std::nullopt;
  // Moving the text out and erasing the entry makes the token good for one fetch and frees the
  // long text.
  std::string text = std::move(waiting->second);
  waiting_answers_.erase(waiting);
  return text;
}

void Bridge::forget_page() {
  {
    // The two locks are taken one after the other, so no order between them has to be kept here.
    const std::lock_guard lock(listened_mutex_);
    listened_.clear();
  }
  const std::lock_guard lock(waiting_mutex_);
  waiting_answers_.clear();
}

bool Bridge::has_listener(std::string_view event) {
  const std::lock_guard lock(listened_mutex_);
  return listened_.contains(event);
}

void Bridge::emit(std::string_view event, const boost::json::value& payload) {
  // The listener check comes first, so an event that the page does not want costs no encoding.
  if (has_listener(event)) outbox_.post_event(wire::encode_event(event, payload));
}

void Bridge::emit_output(std::string_view event, std::string_view id, std::string_view bytes) {
  if (has_listener(event)) outbox_.post_event(wire::encode_output(event, id, bytes));
}

}  // namespace velmora::shell
