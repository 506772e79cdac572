// The program's main block up to its message loop, shared by main() and the
// tests: the unit's start-up step, the title and the two windows.
#pragma once

void CreateProgram();
