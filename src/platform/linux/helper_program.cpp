#include "platform/linux/helper_program.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef KAVLO_HELPER_DIR
#error "KAVLO_HELPER_DIR: the helper programs' folder, relative to the folder of the program"
#endif

namespace kavlo {

int execHelperProgram(const char* name, char* argv[])
{
    // The program's own folder from the kernel, not from argv[0], which the caller chooses.
    char folder[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", folder, sizeof folder - 1);
    if (length > 0)
        folder[length] = '\0';
    char* const slash = length > 0 ? std::strrchr(folder, '/') : nullptr;
    if (!slash) {
        std::fprintf(stderr, "kavlo-rx4: cannot find the program's own folder: %s\n", std::strerror(errno));
        return 1;
    }
    *slash = '\0';

    // The installed place first: in a build tree it does not exist.
    const char* const places[] = {"/" KAVLO_HELPER_DIR "/", "/"};
    int error = ENOENT;
    for (const char* place : places) {
        char program[PATH_MAX];
        if (std::snprintf(program, sizeof program, "%s%s%s", folder, place, name) >= static_cast<int>(sizeof program)) {
            error = ENAMETOOLONG;
            continue;
        }
        execv(program, argv);
        if (errno != ENOENT)
            error = errno;
    }
    std::fprintf(stderr, "kavlo-rx4: cannot start %s: %s\n", name, std::strerror(error));
    return 1;
}

} // namespace kavlo
