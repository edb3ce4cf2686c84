// The mini-game's sprites and sounds, drawn and synthesised in code (no image or sound files):
// each is made once, on first use.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/ui.h"

namespace kestrova::flappyart {

// The player's three wing positions, for its flap animation.
const std::vector<std::shared_ptr<Sprite>>& PlayerFrames();
std::shared_ptr<Sprite> PipeBody();  // a column with its cap at the top (flip for the lower pipe)
std::shared_ptr<Sprite> PipeBodyFlipped();
std::shared_ptr<Sprite> Coin();
std::shared_ptr<Sprite> Diamond();
std::shared_ptr<Sprite> Sky();     // repeats sideways
std::shared_ptr<Sprite> Ground();  // repeats sideways
std::shared_ptr<Sprite> GroundShade();

std::shared_ptr<const AudioClip> FlapSound();
std::shared_ptr<const AudioClip> HitSound();
std::shared_ptr<const AudioClip> DieSound();
std::shared_ptr<const AudioClip> CoinSound();
std::shared_ptr<const AudioClip> DiamondSound();
std::shared_ptr<const AudioClip> PipeSound();

}  // namespace kestrova::flappyart
