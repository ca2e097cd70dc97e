// The game's sprites in load order, with where their hotspots go.
#pragma once

enum class SpriteKind { Reserved, Image, Strip, Tiles };

struct SpriteLoad {
  const char* name;  // the entry global
  const char* file;
  SpriteKind kind;
  int width, height, frames;  // strips: frame size and count; tiles: cell size
  bool hotspotGiven;          // else the centre rule applies
  double hotX, hotY;
};

constexpr int kSpriteLoadCount = 16;
extern const SpriteLoad kSpriteLoads[kSpriteLoadCount];

// Entry numbers of the table after loading (index into the sprite table).
enum SpriteEntryId {
  GrabSprite,
  sprTarno,
  sprTooth,
  sprMsMouth,
  sprMsBotox,
  sprZOLT,
  sprMs,
  sprTrap,
  sprTitleMouths,
  sprFlags,
  sprMousePointer,
  mouseDir,
  sprTiles16,
  sprFood20,
  sprGerms20,
  sprMovements,
};
