#include "Tray/App/KivTrayMain.h"

int main(int argc, char** argv) {
    return KivTrayMain(argc, argv);
}
