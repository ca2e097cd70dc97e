#include "game/SpriteList.h"

namespace {
// One-letter aliases keep the table rows short.
constexpr SpriteKind R = SpriteKind::Reserved, I = SpriteKind::Image, S = SpriteKind::Strip,
                     T = SpriteKind::Tiles;
}

// Each row names a sprite file and gives its loading kind, frame size and count, and an optional
// hotspot. LoadGameSprites appends one entry per row in this order, so a row's position must match
// its SpriteEntryId.
const SpriteLoad kSpriteLoads[kSpriteLoadCount] = {
    {"GrabSprite", "", R, 0, 0, 1, false, 0, 0},
    {"sprTarno", "tarno/img/sprTarno.png", I, 0, 0, 1, false, 0, 0},
    {"sprTooth", "tarno/img/sprTooth.png", I, 0, 0, 1, true, 0, 0},
    {"sprMsMouth", "tarno/img/sprMsMouth.png", S, 25, 22, 8, false, 0, 0},
    {"sprMsBotox", "tarno/img/sprMsBotox.png", S, 50, 44, 8, false, 0, 0},
    {"sprZOLT", "tarno/img/sprZOLT.png", S, 64, 42, 8, false, 0, 0},
    {"sprMs", "tarno/img/sprMs.png", I, 0, 0, 1, false, 0, 0},
    {"sprTrap", "tarno/img/sprTrap.png", I, 0, 0, 1, false, 0, 0},
    {"sprTitleMouths", "tarno/img/sprTitleMouths.png", S, 20, 20, 12, true, 0, 5},
    {"sprFlags", "tarno/img/sprFlags.png", S, 24, 24, 6, false, 0, 0},
    {"sprMousePointer", "tarno/img/sprMousePointer.png", I, 0, 0, 1, true, 2, 2},
    {"mouseDir", "tarno/img/mouseDir.png", S, 16, 16, 16, false, 0, 0},
    {"sprTiles16", "tarno/img/sprTiles16.png", T, 16, 16, 0, true, 0, 0},
    {"sprFood20", "tarno/img/sprFood20.png", S, 20, 20, 128, false, 0, 0},
    {"sprGerms20", "tarno/img/sprGerms20.png", S, 20, 20, 192, false, 0, 0},
    {"sprMovements", "tarno/img/sprMovements.png", T, 16, 16, 0, true, 0, 0},
};
