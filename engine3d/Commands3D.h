// The 3D commands of the engine's language: numbers converted at the
// boundary (integers truncated and saturated, NaN as 0), then one operation
// of the runtime's `engine3D` or of the screen `graphics`. Without an engine
// object every command does nothing and answers 0.
#pragma once
#include <cstdint>

#include "runtime/NumberArray.h"
#include "runtime/RuntimeString.h"

// State of the commands: the textures bound before every object draw and the
// cull mode DRAWITEM3D restores.
extern int32_t currentTextureA;
extern int32_t currentTextureB;
extern int32_t currentTextureMode;
extern int32_t savedCullMode;

void START3DVIEW(double nearValue, double farValue, double fieldOfView);
void END3DVIEW();
void PLACEVIEW(double eyeX, double eyeY, double eyeZ, double targetX, double targetY, double targetZ);
void SETVIEWUP(double x, double y, double z);
void SETFACECULLING(double value);
void CLEARDEPTHBUFFER();
void SETTRANSLATION(double x, double y, double z);
void SETSCALE(double x, double y, double z);
void APPENDROTATION(double angle, double x, double y, double z);
void APPENDMATRIX(const NumberArray& a);
void PUSHTRANSFORM();
void POPTRANSFORM();
void BINDTEXTURES(double a, double b);
void SETTEXTUREMODE(double mode);
void RENDEROBJECT(double n, double frame);
void RENDEROBJECTBLEND(double n, double frame, double secondFrame, double blend, double flag);
void BEGINOBJECT(double n);
void APPENDVERTEX(double x, double y, double z, double u, double v, double colour);
void BEGINSTRIP();
void FINISHOBJECT();
void SETNORMALMODE(double mode);
void READOBJECTFILE(const RuntimeString& name, double n);
void WRITEOBJECTFILE(const RuntimeString& name, double n);
double COUNTFACES(double n);
void FETCHFACE(double n, double frame, double face, NumberArray& a);
double TESTSPHEREHIT(double n, double frame, double radius, double x, double y, double z);
double TESTBOXHIT(double n, double frame, double x, double y, double z, double width, double height);
double MEASURERAYHIT(double n, double frame, double x, double y, double z, double dx, double dy, double dz);
void SUBMITBYTEARRAY(const NumberArray& a);
void SETVIEWFLAG(double value);
void SETSTATEPAIR(double a, double b);
double RETURNVALUE3D(double value);
RuntimeString RETURNNAME3D(const RuntimeString& name);
double CHECKNAMEPAIR3D(double value, const RuntimeString& a, const RuntimeString& b);
double PROJECTTOSCREEN(double x, double y, double z, double& outX, double& outY, double& outZ);
double PROJECTFROMSCREEN(double x, double y, double z, double& outX, double& outY, double& outZ);

// Commands whose operations have no effect on this console.
void SETOBJECTOPTION(double a, double b);
void DEFINESOURCE(double n, double kind, double a, double b, double c, double d, double e, double f,
                  double g);
void SETSCENETRIPLE(double a, double b, double c);
void SETSCENEQUAD(double a, double b, double c, double d);
void DRAWSEGMENT3D(double x1, double y1, double z1, double x2, double y2, double z2, double width,
                   double colour);
void DRAWPOINT3D(double x, double y, double z, double size, double colour);
void DRAWTEXT3D(const RuntimeString& text, double x, double y, double z, double w);
void DRAWITEM3D(double sprite, double x, double y, double z, double w);
