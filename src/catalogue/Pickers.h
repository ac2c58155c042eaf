#pragma once

// Connects the main window's add commands to the catalogue pickers: each
// command opens its picker as a sheet over the main window. The shell calls
// it once at start.
namespace Pickers {
void install();
}
