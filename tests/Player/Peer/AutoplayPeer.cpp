// Registers the CD autoplay handler for the program argv[1] and waits, as a
// KivPlayer that crashes while it runs: it prints "registered" (or "failed")
// and then waits for the end of its input, which the test never closes
// before it kills the peer with SIGKILL.

#include <iostream>
#include <string>

#include "Player/Sources/CdAutoplay.h"

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    std::cout << (RegisterAudioCd(argv[1], "/play") ? "registered" : "failed") << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
