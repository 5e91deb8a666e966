// What the game holds for its whole run, made once by the program at start-up and handed to every
// screen: the asset tree, the sound, the player's sound controls, the picture importer, the graphics and
// window, the input of the tick being run, the file picker and the quit request. Tests and tools make
// their own.
#pragma once

#include <functional>
#include <memory>

#include "game/assets.h"
#include "game/audio.h"
#include "game/picture_import.h"
#include "game/sound_controls.h"
#include "platform/audio.h"
#include "platform/file_picker.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/window.h"

namespace tessarine {

struct Services {
  // `audioOutput`: the audio output, owned by the caller and closed after these are gone; null for a
  // silent game.
  explicit Services(platform::AudioContext* audioOutput) : audio(audioOutput, assets) {}
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  AssetFS assets;
  Audio audio;                       // the music and the sound effects
  SoundControls sound{audio};        // the player's volume and mute
  PictureImports imports;            // the player's files being added to the kept pictures
  bool quitRequested = false;        // set by HandleQuit; never cleared
  // The game's graphics, owned by the program (or the test program); null in tools that draw nothing.
  platform::Graphics* graphics = nullptr;
  // The game's window: the program points it at its graphics' window before the first tick, tests at a
  // fake. Not owned.
  platform::Window* window = nullptr;
  // The input of the tick being run: the game puts there what the loop hands it, tests what they play.
  platform::InputState input;
  // Makes the dialog for choosing picture files: the system's, or a test's fake.
  std::function<std::unique_ptr<platform::FilePicker>()> newFilePicker = platform::NewSystemFilePicker;
};

}  // namespace tessarine
