// Text and colour tools of the game's library; the game itself calls none of
// them, they are kept for programs written against the same library.
#pragma once

#include "runtime/RuntimeString.h"

// The last n characters: the whole text when n reaches its length, empty for
// n of 0 or less.
RuntimeString RightPart(const RuntimeString& text, double n);
// The first n characters.
RuntimeString LeftPart(const RuntimeString& text, double n);
// Splits a 0x00BBGGRR colour into its three bytes.
void SplitColour(double colour, double& red, double& green, double& blue);

// 1 when the circles' centres are nearer than the sum of the radii.
double CirclesOverlap(double x1, double y1, double r1, double x2, double y2, double r2);
// Each ellipse's radius is taken toward the other's centre; 1 when the two
// reach the distance of the centres.
double EllipsesOverlap(double x1, double y1, double rx1, double ry1, double x2, double y2, double rx2,
                       double ry2);
// Filled ellipse in the box from (x, y) of size 2rx x 2ry, one line per row.
void FillEllipse(double x, double y, double rx, double ry, double colour);
// Circle of radius r about (x, y) as 360 line segments.
void DrawCircle(double x, double y, double r, double colour);
