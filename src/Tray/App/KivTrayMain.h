#pragma once
// The program KivTray: one instance per user session (a second one ends at
// once with code 0), the tray form, and the message loop while the bus is
// open. SIGTERM ends the session's way: the loop stops and the form is freed
// in order (it tells the music centre and KivPlayer), then the program ends
// with code 0.

// Answers the program's exit code.
int KivTrayMain(int argc, char** argv);
