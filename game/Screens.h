// The full-screen sequences around the menu: splash with the speed
// calibration, intro, title with the opening jaws, and the end picture.
#pragma once

double ShowSplash();
double ShowIntro();
double ShowTitle();
double ShowEndScreen();
// Two rows of four teeth; y 0 closes the jaws, below 0 they open. Nothing is
// drawn below -120; blending is switched off either way.
double DrawTeeth(double y);
// One of the four title mouths (m 0, 3, 6 or 9) in animation frame k 0..2,
// shifted by dx; nothing in the game draws it.
double DrawTitleMouth(double dx, double m, double k);
// The intro's notice lines, in the current font.
double DrawNoticeText();
