// The reader of the record server's sign-in status answer on arbitrary bytes, with and without the
// pictures. A service is never both signed in and signed out, and the services keep their order.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "online/RecordAnswers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool withPictures : {false, true}) {
        const auto status = readUserStatus(text, withPictures);
        if (!status) continue;
        for (size_t i = 0; i < status->size(); ++i) {
            const ServiceStatus& service = (*status)[i];
            if ((service.user.isLoggedIn() && service.loggedOut) || service.user.getService() != STATUS_SERVICES[i]) {
                std::fprintf(stderr, "service %zu read inconsistently\n", i);
                std::abort();
            }
        }
    }
    return 0;
}
