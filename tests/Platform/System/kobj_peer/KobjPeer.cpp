// A peer process for the named-object and registry tests. It reads one command
// per line on stdin and answers one line on stdout, so a test can steer it step
// by step and kill it at any point.
//
//   mutex NAME            -> "existed 0|1" | "failed"
//   lock MS               -> "locked" | "abandoned" | "timeout" | "failed"
//   unlock                -> "ok" | "failed"
//   closemutex            -> "ok"
//   event NAME            -> "existed 0|1" | "failed"     (manual reset, not signalled)
//   wait MS               -> "signalled" | "timeout"
//   signal                -> "ok"
//   section NAME SIZE     -> "existed 0|1" | "wrongsize" | "failed"
//   poke OFFSET VALUE     -> "ok"   (one byte into the section)
//   peek OFFSET           -> the byte's value
//   regwrite KEY COUNT TAG -> "done" after COUNT values TAG<i> = i written under KEY
//   regopen PATH          -> "ok" | "failed": opens the store at PATH and creates a key in it
//   churn COUNT           -> "done" | "failed": COUNT times open the mutex "Churn.M", lock it,
//                            open the section "Churn.S" (8 bytes), add 1 to its first word
//                            without atomics, unlock, close both
//   exit                  -> ends the process (cleanly closing everything)
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "Platform/Registry/Registry.h"
#include "Platform/System/NamedEvent.h"
#include "Platform/System/NamedMutex.h"
#include "Platform/System/NamedSection.h"

using namespace Platform;

int main() {
    TNamedMutex mutex;
    TNamedEvent event;
    TNamedSection section;
    std::string line;
    auto reply = [](const std::string& text) { std::cout << text << std::endl; };
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        if (cmd == "mutex") {
            std::string name;
            in >> name;
            bool existed = false;
            reply(mutex.Open(name, existed) == TObjectStatus::Ok ? (existed ? "existed 1" : "existed 0")
                                                                 : "failed");
        } else if (cmd == "lock") {
            int ms = 0;
            in >> ms;
            switch (mutex.Lock(ms)) {
                case TLockResult::Locked:
                    reply("locked");
                    break;
                case TLockResult::Abandoned:
                    reply("abandoned");
                    break;
                case TLockResult::TimedOut:
                    reply("timeout");
                    break;
                default:
                    reply("failed");
                    break;
            }
        } else if (cmd == "unlock") {
            reply(mutex.Unlock() ? "ok" : "failed");
        } else if (cmd == "closemutex") {
            mutex.Close();
            reply("ok");
        } else if (cmd == "event") {
            std::string name;
            in >> name;
            bool existed = false;
            reply(event.Open(name, true, false, existed) == TObjectStatus::Ok
                      ? (existed ? "existed 1" : "existed 0")
                      : "failed");
        } else if (cmd == "wait") {
            int ms = 0;
            in >> ms;
            reply(event.Wait(ms) ? "signalled" : "timeout");
        } else if (cmd == "signal") {
            reply(event.Signal() ? "ok" : "failed");
        } else if (cmd == "section") {
            std::string name;
            size_t size = 0;
            in >> name >> size;
            bool existed = false;
            switch (section.Open(name, size, existed)) {
                case TObjectStatus::Ok:
                    reply(existed ? "existed 1" : "existed 0");
                    break;
                case TObjectStatus::WrongSize:
                    reply("wrongsize");
                    break;
                default:
                    reply("failed");
                    break;
            }
        } else if (cmd == "poke") {
            size_t offset = 0;
            int value = 0;
            in >> offset >> value;
            if (section.IsOpen() && offset < section.Size()) {
                static_cast<unsigned char*>(section.Data())[offset] = static_cast<unsigned char>(value);
                reply("ok");
            } else {
                reply("failed");
            }
        } else if (cmd == "peek") {
            size_t offset = 0;
            in >> offset;
            if (section.IsOpen() && offset < section.Size())
                reply(std::to_string(static_cast<unsigned char*>(section.Data())[offset]));
            else
                reply("failed");
        } else if (cmd == "regwrite") {
            std::string key, tag;
            int count = 0;
            in >> key >> count >> tag;
            try {
                TRegistry reg;
                if (!reg.OpenKey(key, true)) {
                    reply("failed");
                    continue;
                }
                for (int i = 0; i < count; ++i) reg.WriteInteger(tag + std::to_string(i), i);
                reply("done");
            } catch (const std::exception& e) {
                reply(std::string("error ") + e.what());
            }
        } else if (cmd == "regopen") {
            std::string path;
            in >> path;
            TRegistry reg(path);
            reply(reg.OpenKey("\\Software\\Arvelon", true) ? "ok" : "failed");
        } else if (cmd == "churn") {
            int count = 0;
            in >> count;
            bool ok = true;
            for (int i = 0; i < count && ok; ++i) {
                TNamedMutex m;
                TNamedSection sec;
                bool existed;
                ok = m.Open("Churn.M", existed) == TObjectStatus::Ok && m.Lock(-1) != TLockResult::Failed &&
                     sec.Open("Churn.S", 8, existed) == TObjectStatus::Ok;
                if (ok) {
                    volatile unsigned* word = static_cast<unsigned*>(sec.Data());
                    unsigned v = *word;
                    *word = v + 1;
                    ok = m.Unlock();
                }
            }
            reply(ok ? "done" : "failed");
        } else if (cmd == "exit") {
            return 0;
        } else {
            reply("unknown");
        }
    }
    return 0;
}
