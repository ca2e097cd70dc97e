// The game body, run by the start routine between start-up and program end.
#pragma once

void GameMain();
