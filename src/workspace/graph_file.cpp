/*
 * Decodes a graph in one pass over the parser's events, writing each value straight into its place
 * in the result. GraphDecoder keeps a stack of open containers; the innermost one says, as a Slot,
 * where the next value belongs. A key selects the slot in an object, the position selects it in an
 * array. The slots hold plain pointers into the graph, which must therefore stay where it is until
 * the decoding ends. Values under unknown keys pass through the same stack with a target that
 * ignores them.
 */
#include "workspace/graph_file.hpp"

#include <algorithm>
#include <memory>
#include <variant>

#include "base/error.hpp"
#include "base/json_events.hpp"
#include "base/text.hpp"

namespace velmora::workspace {
namespace {

/// Where a value of the file goes: nowhere, or into a part of the graph.
using Ignored = std::monostate;
using Target = std::variant<Ignored, std::string*, std::optional<std::string>*, std::optional<std::int64_t>*,
                            std::optional<double>*, GraphifyNode*, GraphifyEdge*, GraphifyGraph*,
                            std::vector<GraphifyNode>*, std::vector<GraphifyEdge>*>;

// Gives null when the target is of another type, so that callers can try one type after another.
template <class T>
T* target_as(const Target& target) {
  T* const* place = std::get_if<T*>(&target);
  return place != nullptr ? *place : nullptr;
}

enum class Presence {
  kRequired,
  kNullable,  ///< an object may leave it out, but an array must hold its place
  kOptional,  ///< may also be left off the end of an array
};

// A field of a record under construction. `seen` is set once a value arrives, even a null, and
// serves both the duplicate and the completeness check.
struct Field {
  std::string_view name;
  Target target;
  Presence presence = Presence::kNullable;
  std::optional<std::string_view> alias;
  bool seen = false;
};

std::vector<Field> fields_of(GraphifyNode& node) {
  return {{"id", &node.id, Presence::kRequired},
          {"label", &node.label, Presence::kRequired},
          {"file_type", &node.file_type},
          {"source_file", &node.source_file},
          {"source_location", &node.source_location},
          {"community", &node.community},
          {"community_name", &node.community_name}};
}

std::vector<Field> fields_of(GraphifyEdge& edge) {
  return {{"source", &edge.source, Presence::kRequired},
          {"target", &edge.target, Presence::kRequired},
          {"relation", &edge.relation},
          {"confidence", &edge.confidence},
          {"weight", &edge.weight}};
}

// `edges` and `links` are one field with one `seen` flag, so a file that holds both is refused as
// a duplicate.
std::vector<Field> fields_of(GraphifyGraph& graph) {
  return {{"nodes", &graph.nodes, Presence::kRequired}, {"edges", &graph.edges, Presence::kOptional, "links"}};
}

/// The field that a value is read for; the elements of a list are read for the list's.
struct Slot {
  std::string_view name;
  Target target;

  bool is_ignored() const { return std::holds_alternative<Ignored>(target); }

  void skip_or_refuse(json::kind found) const {
    if (!is_ignored()) throw Error(concat("unexpected ", json::to_string(found), " in `", name, "`"));
  }
};

/// An object or array that is being read. As it stands, one whose content is ignored.
class Container {
 public:
  virtual ~Container() = default;

  virtual void select(std::string_view /*key*/) {}
  // The default slot has the Ignored target, so whatever is nested in ignored content is ignored
  // as well, at any depth.
  virtual Slot next_slot() { return {}; }
  virtual void check_complete() const {}
};

template <class Element>
class List final : public Container {
 public:
  List(std::string_view name, std::vector<Element>& elements) : name_(name), elements_(elements) {}

  // Appending may move the earlier elements and leave pointers to them dangling. That does no harm
  // here: the parser finishes one element before it begins the next.
  Slot next_slot() override { return {name_, &elements_.emplace_back()}; }

 private:
  std::string_view name_;
  std::vector<Element>& elements_;
};

/// A record in either of its forms: an object selects a field by each key, an array takes them in order.
class Record final : public Container {
 public:
  // `next_` points into `fields_`, so it has to be declared, and thus initialised, after it.
  // Copying a Record would leave the copy's iterator in the original.
  Record(std::vector<Field> fields, json::kind form)
      : fields_(std::move(fields)), next_(fields_.begin()), is_array_(form == json::kind::array) {}

  void select(std::string_view key) override {
    // An unknown key leaves `next_` at the end, which next_slot turns into an ignored slot for an
    // object.
    next_ = std::ranges::find_if(fields_, [&](const Field& field) { return field.name == key || field.alias == key; });
    if (next_ != fields_.end() && next_->seen) throw Error(concat("duplicate field `", next_->name, "`"));
  }

  Slot next_slot() override {
    if (next_ == fields_.end()) {
      if (is_array_) throw Error(concat("extra element after field `", fields_.back().name, "`"));
      return {};
    }
    // The step forward matters for an array only; in an object the next key selects anew.
    Field& field = *next_++;
    field.seen = true;
    return {field.name, field.target};
  }

  void check_complete() const override {
    for (const Field& field : fields_) {
      // An array has no keys to show what was left out, so a node `["a", "A"]` lacks `file_type`,
      // while an object with just `id` and `label` is complete. Only `edges` may be missing from
      // either form.
      const bool needed = is_array_ ? field.presence != Presence::kOptional : field.presence == Presence::kRequired;
      if (needed && !field.seen) throw Error(concat("missing field `", field.name, "`"));
    }
  }

 private:
  std::vector<Field> fields_;
  std::vector<Field>::iterator next_;
  bool is_array_;
};

std::unique_ptr<Container> open_container(const Slot& slot, json::kind form) {
  // The type of the target decides: a record accepts an object or an array, a list only an array.
  // Anything else is refused, unless it is ignored and gets a plain Container to keep the stack in
  // step.
  return std::visit(
      [&](auto target) -> std::unique_ptr<Container> {
        if constexpr (requires { fields_of(*target); }) {
          return std::make_unique<Record>(fields_of(*target), form);
        } else if constexpr (requires { fields_of(target->front()); }) {
          if (form == json::kind::array)
            return std::make_unique<decltype(List(slot.name, *target))>(slot.name, *target);
        }
        slot.skip_or_refuse(form);
        return std::make_unique<Container>();
      },
      slot.target);
}

bool is_nullable(const Target& target) {
  return std::visit(
      [](auto place) {
        return requires { place->has_value(); };
      },
      target);
}

/// Fills the graph straight from the parser's events; a parsed document would have dropped the repeated keys.
class GraphDecoder final : public JsonListener {
 public:
  explicit GraphDecoder(GraphifyGraph& graph) : graph_(graph) {}

  // The slot is taken from the parent before the new container is pushed; afterwards the container
  // would be asked for its own place.
  void on_begin(json::kind form) override { open_.push_back(open_container(next_slot(), form)); }
  void on_key(std::string_view key) override { open_.back()->select(key); }

  void on_end(json::kind, std::size_t) override {
    open_.back()->check_complete();
    open_.pop_back();
  }

  void on_string(std::string_view text) override {
    const Slot slot = next_slot();
    if (auto* required = target_as<std::string>(slot.target)) {
      *required = text;
    } else if (auto* optional = target_as<std::optional<std::string>>(slot.target)) {
      *optional = text;
    } else {
      slot.skip_or_refuse(json::kind::string);
    }
  }

  void on_scalar(const json::value& value) override {
    const Slot slot = next_slot();
    // Integers are not converted: 1e2 arrives as a double and 9223372036854775808 as a uint64, and
    // `community` refuses both. `weight` takes any number, so 2 becomes 2.0.
    if (auto* integer = target_as<std::optional<std::int64_t>>(slot.target); integer && value.is_int64()) {
      *integer = value.get_int64();
    } else if (auto* number = target_as<std::optional<double>>(slot.target); number && value.is_number()) {
      *number = value.to_number<double>();
    } else if (!value.is_null() || !is_nullable(slot.target)) {
      slot.skip_or_refuse(value.kind());
    }
  }

 private:
  // With nothing open, the value is the whole document, which errors call `graph`.
  Slot next_slot() { return open_.empty() ? Slot{"graph", &graph_} : open_.back()->next_slot(); }

  GraphifyGraph& graph_;
  std::vector<std::unique_ptr<Container>> open_;
};

}  // namespace

GraphifyGraph decode_graph(std::string_view text) {
  GraphifyGraph graph;
  GraphDecoder decoder(graph);
  read_json_events(text, decoder);
  return graph;
}

}  // namespace velmora::workspace
