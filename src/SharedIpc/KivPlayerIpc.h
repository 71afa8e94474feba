#pragma once
// Unit KivPlayerIpc: the suite's table of bus clients and the programs that
// serve them, and the start-up step every program of the suite runs.

#include <cstddef>

#include "SharedIpc/KivIPC.h"

// One row: the client names (";"-list) and the program file ("Name.exe",
// resolved beside the running program).
struct TKivIpcProgramRow {
    const char* ClientNames;
    const char* Program;
};

constexpr size_t KivIpcProgramCount = 12;
extern const TKivIpcProgramRow KivIpcPrograms[KivIpcProgramCount];

// RegisterClients for every row in table order, with no parameters; a row
// that fails (its program is not installed) is passed over. Answers how many
// rows were registered. The player's source-control node runs it each time
// its client attaches.
size_t RegisterSuitePrograms(TKivIpc& ipc);

// The unit's start-up, called first thing by each program's main: tries the
// program's single-instance mutex for 500 ms and holds it while the program
// runs. A program learns the outcome from TKivIpc::LockInstance(0).
void KivPlayerIpcInitialize();
// The unit's end: gives the instance mutex back.
void KivPlayerIpcFinalize();
