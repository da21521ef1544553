/*
 * Runs the launcher and returns its result as the process's exit code.
 */
#include "launcher/Launcher.h"

int main()
{
    return lumiaro::launcher::run();
}
