// The per-frame services of every screen: the end-of-frame step with the
// animation clock, the frame counter and the speed calibration.
#pragma once

// Run by every drawing loop after its picture and before PRESENTFRAME.
double EndFrame();
// Frames counted in the last completed window of just over a second; with
// show non-zero the count is also printed at (x, y).
double CountFrames(double show, double x, double y);
// Presents 92 plain frames and turns the frame rate reached into the speed
// factor of play and screen animations.
double CalibrateSpeed();
