// The output file's two kinds of temporary file, in-process: the one without
// a name, and the named one that stands in where a file system cannot make
// the first.

#include "handoff/replacing_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "cli/temporary_folder.h"

namespace tavrin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::SizeIs;

using Temporary = ReplacingFile::Temporary;

// Gives the permission and special bits of the path (st_mode masked to 07777). A failed stat is a
// test failure, and the zeroed struct's bits are returned.
mode_t mode_of(const std::string& path) {
    struct stat found {};
    EXPECT_EQ(stat(path.c_str(), &found), 0);
    return found.st_mode & 07777;
}

// An ASSERT here returns only from this helper, so the calling test goes on after a failure.
void write_and_commit(ReplacingFile& file) {
    ASSERT_TRUE(file.is_open()) << file.open_error();
    std::fputs("new list\n", file.stream());
    std::string error;
    ASSERT_TRUE(file.commit(error)) << error;
}

// course.txt starts with mode 0640 and the earlier text. The new text must not show until commit,
// and the mode must survive the replacement.
TEST(ReplacingFile, AnUnnamedTemporaryFileHasNoNameUntilTheEnd) {
    TemporaryFolder folder;
    folder.write("course.txt", "earlier list\n");
    chmod(folder.path("course.txt").c_str(), 0640);
    {
        ReplacingFile file(folder.path("course.txt"));
        ASSERT_TRUE(file.is_open()) << file.open_error();
        std::fputs("new list\n", file.stream());
        // Flushing first puts the new bytes into the temporary file, so the unchanged course.txt
        // below shows they went elsewhere.
        std::fflush(file.stream());
        EXPECT_THAT(folder.names(), ElementsAre("course.txt"));
        EXPECT_EQ(folder.read("course.txt"), "earlier list\n");
        std::string error;
        ASSERT_TRUE(file.commit(error)) << error;
    }
    EXPECT_EQ(folder.read("course.txt"), "new list\n");
    EXPECT_EQ(mode_of(folder.path("course.txt")), 0640u);
    EXPECT_THAT(folder.names(), ElementsAre("course.txt"));
}

TEST(ReplacingFile, WithoutCommitTheFileKeepsWhatItHad) {
    // For both kinds, leaving the block without commit must keep the earlier text and leave no
    // second name in the folder.
    for (const Temporary temporary : {Temporary::unnamed, Temporary::named}) {
        TemporaryFolder folder;
        folder.write("course.txt", "earlier list\n");
        {
            ReplacingFile file(folder.path("course.txt"), temporary);
            ASSERT_TRUE(file.is_open()) << file.open_error();
            std::fputs("half a list\n", file.stream());
        }
        EXPECT_EQ(folder.read("course.txt"), "earlier list\n");
        EXPECT_THAT(folder.names(), ElementsAre("course.txt"));
    }
}

TEST(ReplacingFile, ANamedTemporaryFileReplacesTheFileAndKeepsItsPermissions) {
    TemporaryFolder folder;
    folder.write("course.txt", "earlier list\n");
    chmod(folder.path("course.txt").c_str(), 0604);
    ReplacingFile file(folder.path("course.txt"), Temporary::named);
    // The named temporary file exists from construction, so it shows as a second entry beside
    // course.txt.
    EXPECT_THAT(folder.names(), SizeIs(2));  // the hidden temporary name beside it

    write_and_commit(file);

    EXPECT_EQ(folder.read("course.txt"), "new list\n");
    EXPECT_EQ(mode_of(folder.path("course.txt")), 0604u);
    EXPECT_THAT(folder.names(), ElementsAre("course.txt"));
}

// A named temporary file is removed by each signal that ends a run by
// default and can be caught, and the signal still ends the run.
TEST(ReplacingFile, TheSignalsThatEndARunRemoveANamedTemporaryFile) {
    // Each signal is raised in a child process so that it ends only the child. The default
    // disposition is set before the file is made, so the signal would end the run.
    for (const int ending : {SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ}) {
        TemporaryFolder folder;
        folder.write("course.txt", "earlier list\n");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(ending, SIG_DFL);
            ReplacingFile file(folder.path("course.txt"), Temporary::named);
            std::fputs("half a list\n", file.stream());
            std::fflush(file.stream());
            raise(ending);
            // _exit ends the child without destructors or atexit handlers, so any removal of the
            // temporary file must come from the signal's handling.
            _exit(0);  // not reached: the signal ends the run
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        // The status must show the child ended by this very signal, not by exiting after cleaning
        // up.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending) << "signal " << ending;
        EXPECT_EQ(folder.read("course.txt"), "earlier list\n") << "signal " << ending;
        EXPECT_THAT(folder.names(), ElementsAre("course.txt")) << "signal " << ending;
    }
}

// SIGHUP is ignored before the file is made, so raising it neither ends the child nor removes the
// temporary file. The later commit still creates course.txt, which did not exist before.
TEST(ReplacingFile, ASignalTheCallerIgnoresStaysIgnored) {
    TemporaryFolder folder;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGHUP, SIG_IGN);
        ReplacingFile file(folder.path("course.txt"), Temporary::named);
        raise(SIGHUP);
        std::string error;
        _exit(file.commit(error) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Exit status 0 means commit returned true after the ignored signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_THAT(folder.names(), ElementsAre("course.txt"));
}

}  // namespace
}  // namespace tavrin::test
