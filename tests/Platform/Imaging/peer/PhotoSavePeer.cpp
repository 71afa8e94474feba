// A second process for the photo save tests.
//   save <native path>  saves the photo over and over, flipping its
//                       orientation, and reports each step on stdout so the
//                       test can kill it at varying points of a write;
//   lock <native path>  holds an OFD read lock on the photo (as a viewer of
//                       the displayed photo does) until its input ends.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Platform/Imaging/PhotoTagger.h"

using namespace Platform::Imaging;

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const std::string mode = argv[1];
    const std::string path = argv[2];
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (mode == "lock") {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0)
            return 1;
        std::printf("locked\n");
        char buffer[64];
        while (::read(0, buffer, sizeof(buffer)) > 0) {
        }
        return 0;
    }
    if (mode != "save")
        return 2;
    std::printf("ready\n");
    for (int round = 0;; ++round) {
        TTagEdit edit;
        edit.Tag = TagOrientation;
        edit.Kind = TTagValueKind::Short;
        edit.Number = round % 2 ? 6 : 8;
        std::string error;
        std::printf("saving %d\n", round);
        if (!SavePhotoTags(path, {edit}, error)) {
            std::printf("failed %s\n", error.c_str());
            return 1;
        }
        std::printf("saved %d\n", round);
    }
}
