#pragma once
// Watching whether anybody holds a named object, without holding it.
//
// Opening a named object to learn whether it exists (NamedObject.h) maps it and
// takes part in its open/close protocol; for a question asked on every bus
// message that costs far more than the message. A watch keeps a plain
// descriptor to the object's file and asks the kernel whether a holder lock is
// left on it (one fcntl). It never locks, so it does not keep the object alive:
// once every holder is gone (closed or dead) the watch answers false, also
// after the last closer unlinked the file.
//
// It relies on the holder byte of the open protocol (NamedObject.cpp); a test
// checks the two against each other.

#include <string>

#include "Platform/System/NamedObject.h"

namespace Platform {

class TNamedObjectWatch {
public:
    TNamedObjectWatch() = default;
    ~TNamedObjectWatch() { Close(); }
    TNamedObjectWatch(const TNamedObjectWatch&) = delete;
    TNamedObjectWatch& operator=(const TNamedObjectWatch&) = delete;

    // Starts watching the object; false when its file does not exist (nobody
    // holds it) or cannot be opened.
    bool Open(TObjectKind kind, const std::string& name);
    // True while some handle (of any process, this one included) holds the
    // object open. A process that is opening or closing the object may make it
    // answer true for that moment.
    bool IsHeld() const;
    void Close();

private:
    int m_Fd = -1;
};

}  // namespace Platform
