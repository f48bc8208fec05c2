#include "devserver/ports.hpp"

#include <gmock/gmock.h>

namespace velmora::devserver {
namespace {

TEST(Ports, ThePreferredPortComesBeforeTheUsualOnes) {
  EXPECT_THAT(candidate_ports(0), testing::ElementsAre(0, 5173, 5174, 5175, 3000, 8080, 0));
  EXPECT_EQ(candidate_ports(std::nullopt).front(), 5173);
}

TEST(Ports, BusyOnesArePassedOver) {
  const rt::TcpListener busy(0);
  const std::uint16_t free_port = rt::TcpListener(0).port();
  EXPECT_EQ(listen_on_first_free({busy.port(), free_port, 0}).value().port(), free_port);
  EXPECT_FALSE(listen_on_first_free({busy.port()}));
}

}  // namespace
}  // namespace velmora::devserver
