// What the game holds for its whole run, made once by the program at start-up and handed to every
// screen: the asset tree, the sound, the player's sound controls, the picture importer and the quit
// request. Tests and tools make their own.
#pragma once

#include "game/assets.h"
#include "game/audio.h"
#include "game/picture_import.h"
#include "game/sound_controls.h"
#include "platform/audio.h"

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
};

}  // namespace tessarine
