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
// The intro's notice lines, in the current font.
double DrawNoticeText();
