// What the platform asks of the web page (browser build only; the page's side is page/shell.html).
#pragma once

#include <SDL.h>

#include <vector>

namespace tessarine::platform {

// The page's fullscreen (Fullscreen API). The request is granted or refused later; until the page
// says, the requested state is reported.
bool WebIsFullscreen();
void WebSetFullscreen(bool on);
// Copies the given rectangles of the window's surface onto the canvas.
void WebShowRects(SDL_Window* window, const std::vector<SDL_Rect>& rects);
// Takes the page's file chooser's answer: the chosen files' paths, one a line ("" when cancelled).
void SetPageChosenFiles(const char* joined);
// Tells the page the first frame is on the canvas (hides the progress bar, starts the downloads).
void WebFirstFrameShown();
// Asks the page to call tessarine_wake after `ms` milliseconds, or at once when the player gives any
// input (the loop rests meanwhile; see webFrame).
void WebRestFor(int ms);

}  // namespace tessarine::platform
