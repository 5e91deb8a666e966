// The process as the system starts it: its arguments and its console.
#pragma once

#include <string>
#include <vector>

namespace tessarine::platform {

// The program's arguments after its own name, as UTF-8. On Windows they are read from the wide command
// line: `argv` is in the system's code page there, which cannot name every file.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Started from the desktop on Windows, the console window belongs to this process alone: closes it.
// Started from a command prompt, keeps it so that the diagnostic lines show there, read as UTF-8 until
// the game ends. Nothing elsewhere, where a program gets no console of its own.
void DetachOwnConsole();

}  // namespace tessarine::platform
