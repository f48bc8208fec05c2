/*
 * A host that throws away events and links and keeps two running totals of the output handed to
 * it, atomic so that one thread may read while others add.
 */
#pragma once

#include <atomic>
#include <cstddef>

#include "base/json.hpp"
#include "ipc/host.hpp"

namespace velmora::bench {

/// Counts what a window would be sent.
class CountingHost : public ipc::Host {
 public:
  void emit(std::string_view, const json::value&) override {}
  void emit_output(std::string_view, std::string_view, std::string_view bytes) override {
    ++output_events;
    output_bytes += bytes.size();
  }
  void open_url(const std::string&) override {}

  std::atomic<std::size_t> output_events = 0;
  std::atomic<std::size_t> output_bytes = 0;
};

}  // namespace velmora::bench
