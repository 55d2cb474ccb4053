// inkstride-server: the reference record server. See docs/server.md and --help.
#include "ServerMain.h"

int main(int argc, char** argv) { return server::serverMain(argc, argv); }
