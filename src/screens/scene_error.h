// The error screen: a failure message in white on dark red, shown until the player quits.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/image.h"
#include "screens/scene.h"

namespace tessarine {

// Shows "Error: " and a message; has no buttons and leads nowhere.
class ErrorScene : public Scene {
 public:
  ErrorScene(Services& services, std::string msg) : Scene(services), message(std::move(msg)) {}
  void Draw(platform::Image& screen) override;
  std::unique_ptr<Scene> Update() override;

  std::string message;                        // the failure message; never changes
  std::optional<platform::Image> cachedText;  // the printed text, as much as shows; made at the first draw
  std::int64_t cachedW = 0;                   // screen width cachedText was made for
  std::int64_t cachedH = 0;                   // screen height cachedText was made for
};

// An error screen holding `message`.
std::unique_ptr<Scene> NewErrorScene(Services& services, const std::string& message);

}  // namespace tessarine
