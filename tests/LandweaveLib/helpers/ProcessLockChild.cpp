// A child program for the tests of the process lock: locks the file named by its first argument and
// writes on a line of its own what came of it: "locked", "held <who>" (the holder as the lock
// describes it), "not writable" or "error <message>". While it holds the lock it waits until its
// standard input ends, then lets go and ends with 0. A second argument, a user id, makes it take that
// user (and group) first, when it is started by root; "error cannot become user N" when it cannot.
#include "LandweaveLib/HxProcessLock.h"

#include <cstdio>
#include <exception>
#include <string>

#include <grp.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    if (argc > 2)
    {
        const auto user = static_cast<uid_t>(std::stoul(argv[2]));
        if (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(user)) != 0 || ::setuid(user) != 0)
        {
            std::printf("error cannot become user %s\n", argv[2]);
            return 0;
        }
    }
    LandweaveLib::IO::HxProcessLock lock;
    LandweaveLib::IO::HxLockHolder holder;
    std::string line;
    try
    {
        switch (lock.TryLock(argv[1], holder))
        {
        case LandweaveLib::IO::HxProcessLock::Locked:
            line = "locked";
            break;
        case LandweaveLib::IO::HxProcessLock::HeldElsewhere:
            line = "held " + holder.Describe();
            break;
        case LandweaveLib::IO::HxProcessLock::NotWritable:
            line = "not writable";
            break;
        }
    }
    catch (const std::exception& error)
    {
        line = std::string("error ") + error.what();
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (lock.IsLocked())
    {
        while (std::fgetc(stdin) != EOF)
        {
        }
    }
    return 0;
}
