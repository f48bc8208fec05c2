// The whole application, with its updater pointed at a release manifest that the test serves on this machine and at a
// key that the test made. Only this test program reads them from its environment.

#include <cstdlib>

#include "app/desktop/run.hpp"

int main() {
  velmora::desktop::run([](velmora::shell::Context& context) {
    const char* endpoint = std::getenv("VELMORA_TEST_UPDATE_ENDPOINT");
    const char* pubkey = std::getenv("VELMORA_TEST_UPDATE_PUBKEY");
    if (!endpoint || !pubkey) std::abort();
    context.updater.endpoints = {endpoint};
    context.updater.pubkey = pubkey;
    context.updater.allow_loopback_http = true;
  });
}
