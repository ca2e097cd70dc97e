/*
 * Prints the game's name to standard output, and that is the whole game body.
 */
#include "game/GameMain.h"

#include <cstdio>

void GameMain() { puts("Zabbermaw"); }
