#include "app/ProgramStart.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The window lives in a program of its own beside this one, so that a command loads none of the
// interface libraries: it takes over this process with the same arguments.
int startWindowProgram(int& argc, char** argv, const QStringList& paths, const std::optional<QVariantMap>& dropletEdit)
{
    (void)argc;
    (void)paths;
    (void)dropletEdit;
    char own[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", own, sizeof own - 1);
    std::string program;
    if (length > 0) {
        program.assign(own, size_t(length));
        program.erase(program.rfind('/') + 1);
    }
    program += corvantis::app::kWindowProgramName;
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "corvantis: cannot start the window (%s): %s\n", program.c_str(), std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    return corvantis::app::runProgram(argc, argv, startWindowProgram);
}
