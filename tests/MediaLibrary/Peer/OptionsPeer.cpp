// Peer program of the string-list file tests. It works on the options file
// that the test names, in the test's KIV_ROOT and drive table (inherited).
//
//   OptionsPeer save <file> <key> <count>   saves key <count> times, each time
//                                           with the value "v<i>"; exit 0 when
//                                           every save reported success
//   OptionsPeer hold <file>                 locks the file, prints "locked",
//                                           and waits to be killed

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "MediaLibrary/MusicStringList.h"

int main(int argc, char** argv) {
    if (argc < 3)
        return 64;
    std::string mode = argv[1];
    std::string file = argv[2];
    if (mode == "save" && argc == 5) {
        std::string key = argv[3];
        int count = std::stoi(argv[4]);
        for (int i = 0; i < count; ++i) {
            TMusicStringOptions options;
            options.LoadFromFile(file);
            TMusicStringList& list = options.GetList(key);
            list.Clear();
            list.Add("v" + std::to_string(i));
            if (!options.SaveToFile(file, {key}))
                return 2;
        }
        return 0;
    }
    if (mode == "hold") {
        TMusicStringList list;
        if (!list.LockFile(file))
            return 3;
        std::printf("locked\n");
        std::fflush(stdout);
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return 64;
}
