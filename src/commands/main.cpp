#include "commands/ProgramStart.h"
#include "toolkit/commons/StringHelpers.h"

#include <QFile>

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
    // Beside this program: found through the system, or through the path it was started by.
    char own[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", own, sizeof own - 1);
    std::string program = length > 0 ? std::string(own, size_t(length)) : std::string(argv[0]);
    const size_t slash = program.rfind('/');
    if (slash == std::string::npos) {
        // Started through the search path: the window program is looked up there too.
        ::execvp(corvantis::app::kWindowProgramName, argv);
        program = corvantis::app::kWindowProgramName;
    } else {
        program.erase(slash + 1);
        program += corvantis::app::kWindowProgramName;
        ::execv(program.c_str(), argv);
    }
    const int error = errno;
    // The path may hold anything a folder name can: it cannot steer the terminal.
    const QByteArray shown = corvantis::escapedControlCharacters(QFile::decodeName(program.c_str())).toUtf8();
    std::fprintf(stderr, "corvantis: cannot start the window (%s): %s\n", shown.constData(), std::strerror(error));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    return corvantis::app::runProgram(argc, argv, startWindowProgram);
}
