#include "Player/App/KivPlayerMain.h"

int main(int argc, char** argv) {
    return KivPlayerMain(argc, argv);
}
