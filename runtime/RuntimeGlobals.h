// The runtime's state as plain globals, the error number, and the one road by
// which the program ends (ExitToMenu).
#pragma once
#include <cstdint>

#include "runtime/GrowArray.h"
#include "runtime/RuntimeString.h"

class OpenGLRainbows;
class Rainbows3D;
class InputDevice;
class SoundSystem;
class SoundSample;
class Crate;
struct NetSession;
struct DataBlock;
typedef struct _Mix_Music Mix_Music;

enum ErrorNumber {
  NoError = 0,
  FileIoFailed = 3,
  OutOfRange = 7,
  NotOneDimensional = 8,
  IndexOutOfBounds = 9,
  OutOfData = 20,
};

// Screen configuration, set by the start routine before start-up.
extern int32_t screenWidth;
extern int32_t screenHeight;
extern int32_t framesPerSecond;
extern int32_t fullScreen;
extern int32_t screenOption;
extern int32_t inputOption;
extern int32_t inputMode;
extern int32_t inputHandle;  // handed to the input set-up; nothing sets it on the console
extern int32_t debugMode;

extern RuntimeString& windowTitle;
extern RuntimeString& commandLine;

// Error state.
extern double errorNumber;
extern double errorLine;
extern double currentLine;
extern double lineTag;

extern uint8_t exitComboEnabled;
extern uint8_t runtimeFlag;  // 1 after start-up; nothing reads it on the console
extern double thisFrameTime;
extern double previousFrameTime;
extern double timerOrigin;
extern int32_t currentFont;
extern Mix_Music* currentMusic;
extern DataBlock* currentData;
extern int32_t lastSenderId;

// The one instance of each engine object.
extern OpenGLRainbows* graphics;
extern Rainbows3D* engine3D;
extern NetSession* netSession;
extern InputDevice* inputDevice;
extern SoundSystem* soundSystem;
extern SoundSample* soundSlots;  // array of kSoundSlotCount
extern Crate* firstCrate;
extern Crate* secondCrate;
constexpr int kSoundSlotCount = 256;

// The shared-library binder's lists (entry i of one belongs to entry i of the other).
extern GrowArray<RuntimeString>& libraryNames;
extern GrowArray<void*>& libraryHandles;

// The entry routine's command line: every argument from argv[0] on, each
// followed by one blank, appended to `commandLine`.
void BuildCommandLine(int argc, char** argv);

void SetErrorNumber(double number);
void SetCurrentLine(double tag, double line);
[[noreturn]] double ENDPROGRAM();
// Ends the program: releases the engine objects, prints the debug report,
// writes back the file-side stores and becomes the console's menu program;
// exit(0) when no menu program can be started.
[[noreturn]] void ExitToMenu();
// Registers ExitToMenu as the newest exit handler (start-up does this once).
void RegisterExitToMenu();
// Releases the engine objects; safe to call more than once. Defined on the
// top floor (start/ShutdownRuntime.cpp), the one that reaches them all.
void ShutdownRuntime();
[[noreturn]] void CALLPROGRAM(const RuntimeString& path);
// Makes the running executable's folder the working directory and returns
// that folder's text (returned even when the change failed).
RuntimeString ResolveExecutableFolder();
// Cuts path at its last '/' or '\\' after the first character (the folder of
// an executable path); a path without one stays whole. Returns path.
const char* ExecutableFolderCut(char* path);

// Exit handlers registered at static initialisation (newest runs first):
// CloseLibraries, FlushLineFile, CloseAllChannels, FlushIniTable,
// DestroyCommandLine, DestroyWindowTitle. The three file-side ones are also
// run by ExitToMenu before it starts the menu program, so each must be safe
// to run twice.
void CloseLibraries();
void FlushLineFile();
void CloseAllChannels();
void FlushIniTable();
void DestroyCommandLine();
void DestroyWindowTitle();
