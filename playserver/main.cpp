// The playback server: started by the editor with its channel as descriptor 3.
#include "playserver/PlayServerMain.h"

int main(int argc, char** argv) { return zv::PlayServerMain(argc, argv); }
