#pragma once

// Connects the main window's add commands to the catalogue pickers: each
// command opens its picker as a sheet over the main window, and the row the
// picker chooses goes to MainWindow::appendChosenRow. The shell calls it
// once at start.
namespace Pickers {
void install();
}
