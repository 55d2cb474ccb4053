#pragma once
// The command line of inkstride-server: serving (the default), "friends" and "check-run".

namespace server {

int serverMain(int argc, char** argv);

}  // namespace server
