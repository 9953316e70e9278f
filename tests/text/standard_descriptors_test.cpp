// The standard descriptors of a program started with them closed.

#include "text/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>

namespace tavrin::test {
namespace {

// What the child found, one bit a fault, as its exit status.
enum Fault {
    kNotOccupied = 1,      // a closed descriptor is still closed
    kTakenByAFile = 2,     // a file opened later got a standard number
    kWritable = 4,         // a write to standard output or error succeeded
    kReadable = 8,         // a read from standard input succeeded
    kOpenOneChanged = 16,  // an open descriptor was replaced
};

// Runs the function in a child whose descriptors in `closed` are closed.
int faults_with_closed(std::initializer_list<int> closed) {
    const pid_t child = fork();
    if (child == 0) {
        // Descriptor 2 stays open where it is not closed, to tell an open one apart.
        const int marker = dup(2);
        for (const int descriptor : closed) {
            close(descriptor);
        }
        occupy_closed_standard_descriptors();
        int faults = 0;
        for (const int descriptor : {0, 1, 2}) {
            if (fcntl(descriptor, F_GETFD) == -1) {
                faults |= kNotOccupied;
            }
        }
        if (open("/dev/null", O_RDONLY) <= 2) {
            faults |= kTakenByAFile;
        }
        char byte = 0;
        for (const int descriptor : closed) {
            errno = 0;
            const bool done = descriptor == 0 ? read(0, &byte, 1) >= 0 : write(descriptor, "x", 1) >= 0;
            if (done || errno != EBADF) {
                faults |= descriptor == 0 ? kReadable : kWritable;
            }
        }
        struct stat open_one {};
        struct stat kept {};
        if (marker >= 0 && fstat(marker, &kept) == 0 && fstat(2, &open_one) == 0 &&
            std::find(closed.begin(), closed.end(), 2) == closed.end() &&
            (open_one.st_ino != kept.st_ino || open_one.st_dev != kept.st_dev)) {
            faults |= kOpenOneChanged;
        }
        _exit(faults);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(OccupyClosedStandardDescriptors, FillsEachClosedOneSoThatItStillFailsAsClosed) {
    EXPECT_EQ(faults_with_closed({1}), 0);
    EXPECT_EQ(faults_with_closed({1, 2}), 0);
    EXPECT_EQ(faults_with_closed({0}), 0);
    EXPECT_EQ(faults_with_closed({0, 1, 2}), 0);
    EXPECT_EQ(faults_with_closed({0, 2}), 0);
    EXPECT_EQ(faults_with_closed({}), 0);
}

}  // namespace
}  // namespace tavrin::test
