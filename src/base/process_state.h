// The game's process-wide mutable objects, each with the reason it cannot belong to an owner. Everything
// else the game keeps for its whole run is owned by the Services the program makes at start-up
// (game/services.h) or by the loop and the graphics it hands them. tests/process_state/check.py fails on
// an object of this kind that is not listed here, and on a listed one that is gone.
// One line each: the file under src/, then the name, then why, separated by colons with a space either side.
#pragma once

// base/probe.cpp : s : the bench probe's line and file, written from anywhere in the game without a handle to carry
// game/appdata.cpp : appDirName : the save folder's name, set once at start-up; not owned yet (save code reads it)
// game/appdata.cpp : saveHook : the tests' hook into every save's steps; not owned yet (save code reads it)
// game/appdata.cpp : generator : random temp-file names for saves from any owner; not owned yet
// platform/os/win32/process.cpp : savedOutputCodePage : the console's code page, put back by an atexit hook
// platform/sdl/audio.cpp : gMusicEndedEvent : SDL_mixer's music-finished callback takes no context pointer
// platform/sdl/graphics.cpp : gCurrent : images carry no renderer: made and drawn on the one live Graphics's
// platform/sdl/loop.cpp : gWebLoop : the page's wake-up call (a C export) reaches the browser loop only through it
// platform/web/web.cpp : chosenFiles : the page's file chooser answers through a C export with no context
