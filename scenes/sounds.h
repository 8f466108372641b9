#pragma once
// The game's sound clips, made in code on first use and shared afterwards. The
// clip names ("suck_in", "game_start", "game_over", "button_click",
// "destruction") are what the sound trace reports.
#include <memory>

#include "engine/audio/audio.h"

namespace rf::sounds {

// A soft rising bloop; the suck-in source's pitch moves it up as the level fills.
std::shared_ptr<const eng::AudioClip> SuckIn();
// A bright three-note chime.
std::shared_ptr<const eng::AudioClip> GameStart();
// A low tone falling away.
std::shared_ptr<const eng::AudioClip> GameOver();
// A short tick for buttons.
std::shared_ptr<const eng::AudioClip> ButtonClick();
// A crunchy burst for a piece breaking apart.
std::shared_ptr<const eng::AudioClip> Destruction();

}  // namespace rf::sounds
