"""The game's sprite files with their cell size and frame count (None: one image)."""

SPRITES = [
    ("sprTarno", "tarno/img/sprTarno.png", None, None, 1),
    ("sprTooth", "tarno/img/sprTooth.png", None, None, 1),
    ("sprMsMouth", "tarno/img/sprMsMouth.png", 25, 22, 8),
    ("sprMsBotox", "tarno/img/sprMsBotox.png", 50, 44, 8),
    ("sprZOLT", "tarno/img/sprZOLT.png", 64, 42, 8),
    ("sprMs", "tarno/img/sprMs.png", None, None, 1),
    ("sprTrap", "tarno/img/sprTrap.png", None, None, 1),
    ("sprTitleMouths", "tarno/img/sprTitleMouths.png", 20, 20, 12),
    ("sprFlags", "tarno/img/sprFlags.png", 24, 24, 6),
    ("sprMousePointer", "tarno/img/sprMousePointer.png", None, None, 1),
    ("mouseDir", "tarno/img/mouseDir.png", 16, 16, 16),
    ("sprTiles16", "tarno/img/sprTiles16.png", 16, 16, 64),
    ("sprFood20", "tarno/img/sprFood20.png", 20, 20, 128),
    ("sprGerms20", "tarno/img/sprGerms20.png", 20, 20, 192),
    ("sprMovements", "tarno/img/sprMovements.png", 16, 16, 22),
]

BACKGROUNDS = [
    "tarno/img/splash.png",
    "tarno/img/bgTitle.png",
    "tarno/img/bgEnd.png",
    "tarno/img/bgGame.png",
    "tarno/img/bgLevelEd.png",
]
