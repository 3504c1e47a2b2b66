// The program's entry: makes the application object and runs it.
#pragma once

// Runs Brenik with the command line; answers the process's exit code. Without a display (no
// driver, no responder and no idle hook in the toolkit) it says so on stderr and answers 2.
int BrenikMain(int argc, char** argv);
