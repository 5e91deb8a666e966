/*
 * Builds the game-over screen from the stage's own asset folder: LoadResultScene fills the scene
 * in place, and a returned message means failure, shown instead.
 */
#include "screens/scene_lose.h"

#include "screens/flow.h"


namespace tessarine {

std::unique_ptr<Scene> NewLoseScene(Services& services, const std::string& code) {
  auto scene = std::make_unique<LoseScene>(services);
  if (auto message =
          LoadResultScene(*scene, "assets/" + code + "/lose_back_image.jpg",
                          "Failed to load lose background image: ", "assets/" + code + "/game_lose_bgm.mp3")) {
    return flow::Error(services, *message);
  }
  return scene;
}

}  // namespace tessarine
