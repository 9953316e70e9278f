// Where `course --output FILE` writes, by what stands at FILE, and what the
// program does when its standard descriptors are closed or full. Each
// destination runs as the test's user and, when the tests run as root (as in
// CI), also as an unprivileged user, for whom a read-only file is refused.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "child_process.h"
#include "cli_pages.h"
#include "support/local_http_server.h"
#include "temporary_folder.h"

namespace tavrin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The one record a course of one lesson gives, tab-separated: number, title, lesson address and
// resource address, then a newline. The successful destinations compare against exactly these
// bytes.
const std::string kRecords =
    "第1课\t引言\thttp://www.tavrin.com/lesson/1\thttp://res.tavrin.com/resources/1.mp4\n";
// What a destination holds before the run, so that a refused or failed run can be shown to have
// left it untouched.
const std::string kEarlier = "earlier list\n";
// Follows the reason of a usage error.
const std::string kUsageHint = "\nRun 'tavrin-links-cli --help' for more.\n";

// The system's unprivileged user, "nobody".
std::optional<ChildIdentity> unprivileged_user() {
    // getpwnam returns null when the system has no such user; callers then run as the test's user
    // only.
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
        return std::nullopt;
    }
    return ChildIdentity{nobody->pw_uid, nobody->pw_gid};
}

// The user a run is made as. An empty run_as means the test's own user; otherwise the run is made
// with the given uid and gid through ChildOptions::run_as.
struct Identity {
    const char* name;
    std::optional<ChildIdentity> run_as;

    // May write any file, as root may.
    bool privileged() const { return !run_as && geteuid() == 0; }
    // uid() and gid() give the ids the run's files should carry, so checks can compare st_uid
    // without knowing which identity ran.
    uid_t uid() const { return run_as ? run_as->uid : geteuid(); }
    gid_t gid() const { return run_as ? run_as->gid : getegid(); }
};

// The test's user always comes first. The unprivileged user is added only when the test runs as
// root, since handing files to nobody and running as nobody need root.
std::vector<Identity> identities() {
    std::vector<Identity> all = {{"the test's user", std::nullopt}};
    if (geteuid() == 0 && unprivileged_user()) {
        all.push_back({"an unprivileged user", unprivileged_user()});
    }
    return all;
}

// Uses lstat, not stat, so a symlink is examined itself; the DevStdout check relies on this. On
// failure the EXPECT is recorded and the zero-initialised struct is returned, so the later checks
// fail as well instead of reading garbage.
struct stat stat_of(const std::string& path) {
    struct stat found {};
    EXPECT_EQ(lstat(path.c_str(), &found), 0) << path;
    return found;
}

// One run: the folder its destination is in, the user it runs as, the server
// it reads its course of one lesson from.
class Scene {
public:
    // Each Scene has its own server and temporary folder. The course page lists one lesson. The
    // lesson page is registered under the site's own address, the one the record shows for the
    // lesson, not under a path of the local server.
    explicit Scene(Identity identity) : identity_(std::move(identity)) {
        server.set_response("/course",
                            http_response(200, course_page(lesson_entry("第1课", "/lesson/1", "引言"))));
        server.set_response(site_url("/lesson/1"), lesson_page_response(resource_address("1.mp4")));
        // The folder itself is handed to the run's user, so a run as nobody can create files in
        // it.
        own(folder.path(""));
    }
    // A Destination may start a FIFO reader that is never collected, for example when a check
    // stops early. A std::thread still joinable at destruction would call std::terminate.
    ~Scene() {
        if (reader_.joinable()) {
            reader_.join();
        }
    }
    // Not copyable: the Scene owns a running thread.
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const Identity& identity() const { return identity_; }

    // Gives `path` to the user the run is made as, as a file of their own.
    void own(const std::string& path) const {
        // Nothing to do for the test's own user. On failure, ASSERT returns from own() only, not
        // from the test that called it.
        if (identity_.run_as) {
            ASSERT_EQ(lchown(path.c_str(), identity_.run_as->uid, identity_.run_as->gid), 0) << path;
        }
    }
    // Writes the bytes under name in the folder, then sets the mode and the owner, and returns the
    // full path. The chmod after the write sets exactly the given mode, whatever mode the file was
    // created with.
    std::string file(const std::string& name, const std::string& bytes, mode_t mode) const {
        folder.write(name, bytes);
        chmod(folder.path(name).c_str(), mode);
        own(folder.path(name));
        return folder.path(name);
    }
    // Makes a folder inside the scene's folder, owned by the run's user, and returns its path.
    std::string subfolder(const std::string& name) const {
        std::filesystem::create_directory(folder.path(name));
        own(folder.path(name));
        return folder.path(name);
    }

    // Reads the FIFO at `path` from now until its writer closes it.
    void read_fifo(const std::string& path) {
        // The reader runs on its own thread because opening a FIFO for reading blocks until a
        // writer opens it. It reads until read returns 0, which happens once every writer has
        // closed, or until read fails. received_ is read only after join.
        reader_ = std::thread([this, path] {
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            char buffer[4096];
            ssize_t got = 0;
            while (fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0) {
                received_.append(buffer, static_cast<std::size_t>(got));
            }
            if (fd >= 0) {
                close(fd);
            }
        });
        // The path is kept so that fifo_received can open the FIFO itself when the run never did.
        fifo_ = path;
    }
    // What the FIFO gave, once its writer is gone.
    const std::string& fifo_received() {
        // A run that never opened the FIFO leaves the reader waiting for a
        // writer; this one lets it go.
        const int writer = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // With O_NONBLOCK this open fails at once, instead of blocking, when no reader has the
        // FIFO open. Either way, the join below waits for the reader to reach end of file.
        if (writer >= 0) {
            close(writer);
        }
        // Joining orders the thread's appends to received_ before this read of it.
        reader_.join();
        return received_;
    }

    // `course URL --output output` under umask 027, in the folder.
    ChildResult run(const std::string& output) const {
        // The run starts in the scene's folder, so relative paths land there, and it is made as
        // the identity's user when there is one.
        ChildOptions options = proxied_by(server);
        options.working_directory = folder.path("");
        options.run_as = identity_.run_as;
        // In sh -c the first word after the script is $0: here the program path, then $1 the
        // course URL and $2 the output. Each is quoted so spaces and odd characters pass whole.
        // umask 027 clears group write and all bits for others: 0666 & ~027 = 0640. exec puts the
        // program in the shell's place, so its status is the run's.
        return run_child("/bin/sh",
                         {"-c", "umask 027 && exec \"$0\" course \"$1\" --output \"$2\"",
                          cli_path(identity_.run_as), server.url("/course"), output},
                         options);
    }

    // Public, so the Destination lambdas can set responses, count requests and read files.
    LocalHttpServer server;
    TemporaryFolder folder;

private:
    Identity identity_;
    // reader_ fills received_ from the FIFO at fifo_.
    std::thread reader_;
    std::string fifo_;
    std::string received_;
};

// What stands at the destination and what the run must leave there.
struct Destination {
    // name becomes part of the test's name and is what PrintTo shows.
    const char* name;
    // Makes what stands there; gives the --output argument.
    std::function<std::string(Scene&)> prepare;
    // check runs after the run, to compare what stands at the destination and how many requests
    // the server got.
    std::function<void(Scene&, const ChildResult&)> check;
};

// Prints a Destination by name instead of a dump of its bytes, which hold std::function members.
void PrintTo(const Destination& d, std::ostream* os) {
    *os << d.name;
}

// Empty fixture: each instance reads its Destination through GetParam().
class OutputDestination : public ::testing::TestWithParam<Destination> {};

// Each destination is tried for every identity. Each identity gets a fresh Scene, so the second
// user's run starts from a new folder and server. SCOPED_TRACE adds the identity to any failure.
TEST_P(OutputDestination, LandsWhereTheUserMeant) {
    for (const Identity& identity : identities()) {
        SCOPED_TRACE(identity.name);
        Scene scene(identity);
        const std::string output = GetParam().prepare(scene);
        const ChildResult run = scene.run(output);
        GetParam().check(scene, run);
    }
}

// A file replaced whole: the records under the name, and no other name left.
void expect_replaced(Scene& scene, const ChildResult& run, const std::string& path, mode_t mode) {
    // The run must succeed with nothing on standard error. The file at path must hold exactly
    // kRecords and be a regular file, with the given permission bits and the run's user as owner.
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.err, IsEmpty());
    std::ifstream file(path, std::ios::binary);
    // istreambuf_iterator reads the whole file byte for byte; binary mode keeps line ends as
    // written.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), kRecords);
    const struct stat replaced = stat_of(path);
    EXPECT_TRUE(S_ISREG(replaced.st_mode));
    // & 07777 drops the file-type bits and keeps the permission, setuid, setgid and sticky bits.
    EXPECT_EQ(replaced.st_mode & 07777, mode);
    EXPECT_EQ(replaced.st_uid, scene.identity().uid());
}

// With umask 027, the expected modes are: 0640 for a new file; the file's own mode (0600, 0444,
// 0666 or 0604) for an existing file; and 0640 for the target of the dangling link, which is new.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputDestination,
    ::testing::Values(
        Destination{"Missing", [](Scene& scene) { return scene.folder.path("course.txt"); },
                    [](Scene& scene, const ChildResult& run) {
                        // A new file gets what the umask leaves of 0666.
                        expect_replaced(scene, run, scene.folder.path("course.txt"), 0640);
                        // Only course.txt: no temporary or backup file is left in the folder.
                        EXPECT_THAT(scene.folder.names(), ElementsAre("course.txt"));
                    }},
        Destination{"Regular0600",
                    [](Scene& scene) {
                        // The earlier file's inode number is saved in a second file, to be read
                        // back after the run.
                        const std::string path = scene.file("course.txt", kEarlier, 0600);
                        scene.file("inode", std::to_string(stat_of(path).st_ino), 0600);
                        return path;
                    },
                    [](Scene& scene, const ChildResult& run) {
                        // The replacement keeps 0600 rather than the 0640 a new file would get
                        // under the umask.
                        expect_replaced(scene, run, scene.folder.path("course.txt"), 0600);
                        // Another file took the name: a reader of the old one
                        // never saw a part of the new one.
                        EXPECT_NE(std::to_string(stat_of(scene.folder.path("course.txt")).st_ino),
                                  scene.folder.read("inode"));
                        EXPECT_THAT(scene.folder.names(), ElementsAre("course.txt", "inode"));
                    }},
        Destination{"ReadOnly0444", [](Scene& scene) { return scene.file("course.txt", kEarlier, 0444); },
                    [](Scene& scene, const ChildResult& run) {
                        const std::string path = scene.folder.path("course.txt");
                        // privileged() holds only for root running as itself; nobody meets the
                        // read-only file like any other user.
                        if (scene.identity().privileged()) {
                            // `>` writes it for root, and so does the program.
                            expect_replaced(scene, run, path, 0444);
                        } else {
                            // Status 2 with the usage hint: an unwritable destination is refused
                            // as a command-line error.
                            EXPECT_EQ(run.exit_status, 2);
                            EXPECT_EQ(run.err, "tavrin-links-cli: " + path +
                                                   ": cannot write to it: Permission denied" + kUsageHint);
                            // The content and the mode are unchanged after the refusal.
                            EXPECT_EQ(scene.folder.read("course.txt"), kEarlier);
                            EXPECT_EQ(stat_of(path).st_mode & 07777, 0444u);
                            EXPECT_EQ(scene.server.request_count(), 0u);  // refused before any fetch
                        }
                        EXPECT_THAT(scene.folder.names(), ElementsAre("course.txt"));
                    }},
        // Writable by all, but in a shared folder with the sticky bit (as
        // /tmp) only its owner, the folder's owner or root may replace it.
        Destination{"AnotherUsersFileInAStickyFolder",
                    [](Scene& scene) {
                        // The shared folder and the file in it are made by the test's user and are
                        // not handed to the run's user. Mode 0666 lets anyone write the file, so
                        // only the sticky bit stands between nobody and a replacement.
                        const std::string shared = scene.folder.path("shared");
                        std::filesystem::create_directory(shared);
                        chmod(shared.c_str(), 01777);
                        scene.folder.write("shared/course.txt", kEarlier);
                        chmod(scene.folder.path("shared/course.txt").c_str(), 0666);
                        return scene.folder.path("shared/course.txt");
                    },
                    [](Scene& scene, const ChildResult& run) {
                        const std::string path = scene.folder.path("shared/course.txt");
                        // As nobody, the file belongs to another user: the run must exit with 2
                        // before any fetch and leave the content and the owner as they were.
                        if (scene.identity().run_as) {
                            EXPECT_EQ(run.exit_status, 2);
                            EXPECT_EQ(run.err, "tavrin-links-cli: " + path +
                                                   ": cannot replace it: it is another user's file in a "
                                                   "folder with the sticky bit, where only its owner may "
                                                   "replace it" +
                                                   kUsageHint);
                            EXPECT_EQ(scene.folder.read("shared/course.txt"), kEarlier);
                            // The owner is still the test's user, so the file was not put back
                            // under another owner.
                            EXPECT_EQ(stat_of(path).st_uid, geteuid());
                            EXPECT_EQ(scene.server.request_count(), 0u);  // refused before any fetch
                        } else {
                            // The test's own file (or root, who may replace any).
                            expect_replaced(scene, run, path, 0666);
                        }
                        // No temporary file is left beside the target in shared, whether the run
                        // was refused or succeeded.
                        EXPECT_THAT(scene.folder.names(), ElementsAre("shared"));
                        // The substring up to the last '/' is the shared folder itself.
                        EXPECT_THAT(TemporaryFolder::names_in(path.substr(0, path.rfind('/'))),
                                    ElementsAre("course.txt"));
                    }},
        Destination{
            "SymlinkToAFile",
            [](Scene& scene) {
                // The link's target, real/course.txt, is relative, so it resolves from the link's
                // own folder.
                scene.subfolder("real");
                scene.file("real/course.txt", kEarlier, 0604);
                symlink("real/course.txt", scene.folder.path("course.txt").c_str());
                // own() uses lchown, so the link itself, not its target, changes owner.
                scene.own(scene.folder.path("course.txt"));
                return scene.folder.path("course.txt");
            },
            [](Scene& scene, const ChildResult& run) {
                // The link must survive as a link with the same target, while the file behind it
                // gets the records and keeps 0604.
                EXPECT_EQ(std::filesystem::read_symlink(scene.folder.path("course.txt")), "real/course.txt");
                expect_replaced(scene, run, scene.folder.path("real/course.txt"), 0604);
                EXPECT_THAT(scene.folder.names(), ElementsAre("course.txt", "real"));
                // Only the target is in real: no temporary file is left beside it either.
                EXPECT_THAT(TemporaryFolder::names_in(scene.folder.path("real")), ElementsAre("course.txt"));
            }},
        Destination{
            "DanglingSymlink",
            [](Scene& scene) {
                scene.subfolder("real");
                // An absolute link to a file that does not exist yet; the run must create that
                // file through the link.
                symlink(scene.folder.path("real/new.txt").c_str(), scene.folder.path("course.txt").c_str());
                scene.own(scene.folder.path("course.txt"));
                return scene.folder.path("course.txt");
            },
            [](Scene& scene, const ChildResult& run) {
                EXPECT_EQ(std::filesystem::read_symlink(scene.folder.path("course.txt")),
                          scene.folder.path("real/new.txt"));
                // The new target is made like any new file: 0640 under umask 027, owned by the
                // run's user.
                expect_replaced(scene, run, scene.folder.path("real/new.txt"), 0640);
                EXPECT_THAT(scene.folder.names(), ElementsAre("course.txt", "real"));
                EXPECT_THAT(TemporaryFolder::names_in(scene.folder.path("real")), ElementsAre("new.txt"));
            }},
        Destination{"Fifo",
                    [](Scene& scene) {
                        const std::string path = scene.folder.path("course.fifo");
                        // mkfifo's 0600 is further reduced by the test's umask. The reader starts
                        // before the run, so the run's open for writing finds a reader.
                        mkfifo(path.c_str(), 0600);
                        scene.own(path);
                        scene.read_fifo(path);
                        return path;
                    },
                    [](Scene& scene, const ChildResult& run) {
                        EXPECT_EQ(run.exit_status, 0) << run.err;
                        // The reader must get the records whole, and the FIFO must still be a
                        // FIFO, not a regular file put in its place.
                        EXPECT_EQ(scene.fifo_received(), kRecords);
                        EXPECT_TRUE(S_ISFIFO(stat_of(scene.folder.path("course.fifo")).st_mode));
                        EXPECT_THAT(scene.folder.names(), ElementsAre("course.fifo"));
                    }},
        // A link of /proc that names no path: standard output on a pipe.
        Destination{"DevStdout", [](Scene&) { return std::string("/dev/stdout"); },
                    [](Scene& scene, const ChildResult& run) {
                        // As nobody: status 2 and no fetch, the same refusal as for a read-only
                        // file.
                        if (scene.identity().run_as) {
                            // The test's pipe is not the user's to open again,
                            // for `>` neither.
                            EXPECT_EQ(run.exit_status, 2);
                            EXPECT_EQ(run.err,
                                      std::string("tavrin-links-cli: /dev/stdout: cannot write to it: "
                                                  "Permission denied") +
                                          kUsageHint);
                            EXPECT_EQ(scene.server.request_count(), 0u);
                        } else {
                            EXPECT_EQ(run.exit_status, 0) << run.err;
                            // As the test's user, the records arrive on the run's own standard
                            // output.
                            EXPECT_EQ(run.out, kRecords);
                        }
                        // lstat confirms that /dev/stdout is still a symlink.
                        EXPECT_TRUE(S_ISLNK(stat_of("/dev/stdout").st_mode));
                        // The folder stays empty: nothing was created in the working folder.
                        EXPECT_THAT(scene.folder.names(), IsEmpty());
                    }},
        Destination{"DevNull", [](Scene&) { return std::string("/dev/null"); },
                    [](Scene& scene, const ChildResult& run) {
                        // Writing to /dev/null succeeds with no message.
                        EXPECT_EQ(run.exit_status, 0) << run.err;
                        EXPECT_THAT(run.err, IsEmpty());
                        const struct stat device = stat_of("/dev/null");
                        EXPECT_TRUE(S_ISCHR(device.st_mode));
                        // Device 1,3 is the null device; the check shows it was not replaced by
                        // another file.
                        EXPECT_EQ(device.st_rdev, makedev(1, 3));
                        EXPECT_THAT(scene.folder.names(), IsEmpty());
                    }},
        // A device that refuses every write: the records were not written.
        Destination{"DevFull", [](Scene&) { return std::string("/dev/full"); },
                    [](Scene& scene, const ChildResult& run) {
                        // Status 1 and no usage hint: the destination was accepted, and the
                        // failure came when the records were written.
                        EXPECT_EQ(run.exit_status, 1);
                        EXPECT_EQ(
                            run.err,
                            "tavrin-links-cli: could not write the records to /dev/full: No space left on "
                            "device\n");
                        const struct stat device = stat_of("/dev/full");
                        EXPECT_TRUE(S_ISCHR(device.st_mode));
                        // Still the character device 1,7, untouched.
                        EXPECT_EQ(device.st_rdev, makedev(1, 7));
                        EXPECT_THAT(scene.folder.names(), IsEmpty());
                    }},
        Destination{"Folder", [](Scene& scene) { return scene.subfolder("course"); },
                    [](Scene& scene, const ChildResult& run) {
                        // A folder is refused as a usage error before any fetch, and nothing is
                        // created inside it.
                        EXPECT_EQ(run.exit_status, 2);
                        EXPECT_EQ(run.err, "tavrin-links-cli: " + scene.folder.path("course") +
                                               ": a folder, not a file" + kUsageHint);
                        EXPECT_EQ(scene.server.request_count(), 0u);
                        EXPECT_THAT(scene.folder.names(), ElementsAre("course"));
                        EXPECT_THAT(TemporaryFolder::names_in(scene.folder.path("course")), IsEmpty());
                    }},
        Destination{"Dash", [](Scene&) { return std::string("-"); },
                    [](Scene& scene, const ChildResult& run) {
                        // "-" names standard output.
                        EXPECT_EQ(run.exit_status, 0) << run.err;
                        EXPECT_EQ(run.out, kRecords);
                        EXPECT_THAT(scene.folder.names(), IsEmpty());  // no file named "-"
                    }}),
    [](const ::testing::TestParamInfo<Destination>& case_info) { return std::string(case_info.param.name); });

// Root replaces a file owned by nobody. The replacement must keep that file's uid, gid and 0640.
TEST(OutputFile, AFileOfAnotherOwnerKeepsItsOwnerAndGroup) {
    const std::optional<ChildIdentity> other = unprivileged_user();
    if (geteuid() != 0 || !other) {
        GTEST_SKIP() << "only root can make a file of another user";
    }
    // identities().front() is always the test's user, here root.
    Scene scene(identities().front());
    const std::string path = scene.file("course.txt", kEarlier, 0640);
    ASSERT_EQ(chown(path.c_str(), other->uid, other->gid), 0);

    const ChildResult run = scene.run(path);

    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(scene.folder.read("course.txt"), kRecords);
    const struct stat replaced = stat_of(path);
    EXPECT_EQ(replaced.st_uid, other->uid);
    EXPECT_EQ(replaced.st_gid, other->gid);
    EXPECT_EQ(replaced.st_mode & 07777, 0640u);
}

// ulimit -f 0 allows a file no growth at all, so the first byte written to a file raises SIGXFSZ
// and ends the run. ulimit -c 0 keeps that signal from leaving a core file.
TEST(OutputFile, ARunEndedByTheFileSizeLimitLeavesTheFileAsItWasAndNoTemporaryFile) {
    Scene scene(identities().front());
    scene.file("course.txt", kEarlier, 0644);
    // No working_directory and no run_as: the run is made as the test's user in the test's own
    // directory.
    ChildOptions options = proxied_by(scene.server);
    // The first write beyond the limit ends the run (SIGXFSZ).
    const ChildResult run =
        run_child("/bin/sh",
                  {"-c", "ulimit -c 0 && ulimit -f 0 && exec \"$0\" course \"$1\" -o \"$2\"", TAVRIN_CLI_PATH,
                   scene.server.url("/course"), scene.folder.path("course.txt")},
                  options);

    // -1 is the status expected for a run ended by a signal rather than by an exit.
    EXPECT_EQ(run.exit_status, -1) << run.err;
    // The earlier list is still there and no temporary file is left, although the run died while
    // writing.
    EXPECT_EQ(scene.folder.read("course.txt"), kEarlier);
    EXPECT_THAT(scene.folder.names(), ElementsAre("course.txt"));
}

// Standard output closed or full: each command says so and exits with 1.
struct StandardOutputCase {
    const char* name;
    // Arguments are given after the program path; the placeholders are replaced in the test body.
    std::vector<std::string>
        arguments;            // after the program; "URL" is the course page, "LESSON" a lesson page
    const char* redirection;  // of the shell
    const char* err;          // the message
};

void PrintTo(const StandardOutputCase& c, std::ostream* os) {
    *os << c.name;
}

class StandardOutputFails : public ::testing::TestWithParam<StandardOutputCase> {};

// Serves a one-lesson course and its lesson page, then runs the program through sh, so the shell
// applies the redirection before exec.
TEST_P(StandardOutputFails, GivesStatusOneAndTheReason) {
    LocalHttpServer server;
    server.set_response("/course",
                        http_response(200, course_page(lesson_entry("第1课", "/lesson/1", "引言"))));
    server.set_response(site_url("/lesson/1"), lesson_page_response(resource_address("1.mp4")));
    // After $0 takes the program path, "$@" expands to the remaining arguments, each quoted. The
    // redirection is appended as text: >&- closes descriptor 1, and >/dev/full makes every write
    // to it fail with ENOSPC.
    std::vector<std::string> arguments = {"-c", std::string("exec \"$0\" \"$@\" ") + GetParam().redirection,
                                          TAVRIN_CLI_PATH};
    for (const std::string& argument : GetParam().arguments) {
        // URL is the local server's course page; LESSON is the lesson's site address, which
        // resolve fetches with the same options.
        arguments.push_back(argument == "URL"      ? server.url("/course")
                            : argument == "LESSON" ? site_url("/lesson/1")
                                                   : argument);
    }

    const ChildResult run = run_child("/bin/sh", arguments, proxied_by(server));

    // Exactly one line on standard error, prefixed with the program name; help and version give no
    // errno text.
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, std::string("tavrin-links-cli: ") + GetParam().err + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandardOutputFails,
    ::testing::Values(
        StandardOutputCase{"LessonsClosed",
                           {"lessons", "URL"},
                           ">&-",
                           "could not write the lessons to standard output: Bad file descriptor"},
        StandardOutputCase{"ResolveClosed",
                           {"resolve", "LESSON"},
                           ">&-",
                           "could not write the addresses to standard output: Bad file descriptor"},
        StandardOutputCase{"CourseClosed",
                           {"course", "URL"},
                           ">&-",
                           "could not write the records to standard output: Bad file descriptor"},
        StandardOutputCase{"CourseDashClosed",
                           {"course", "URL", "-o", "-"},
                           ">&-",
                           "could not write the records to standard output: Bad file descriptor"},
        StandardOutputCase{"HelpClosed", {"course", "--help"}, ">&-", "could not write to standard output"},
        StandardOutputCase{"LessonsFull",
                           {"lessons", "URL"},
                           ">/dev/full",
                           "could not write the lessons to standard output: No space left on device"},
        StandardOutputCase{"ResolveFull",
                           {"resolve", "LESSON"},
                           ">/dev/full",
                           "could not write the addresses to standard output: No space left on device"},
        StandardOutputCase{"CourseFull",
                           {"course", "URL", "-f", "json"},
                           ">/dev/full",
                           "could not write the records to standard output: No space left on device"},
        StandardOutputCase{"VersionFull", {"--version"}, ">/dev/full", "could not write to standard output"}),
    [](const ::testing::TestParamInfo<StandardOutputCase>& case_info) {
        return std::string(case_info.param.name);
    });

// 2>&- closes standard error for the run. Lesson 2's page has no video, so the run has a failure
// to report and exits with 1.
TEST(StandardDescriptors, WithStandardErrorClosedTheMessagesStayOutOfTheOutputFile) {
    // Were descriptor 2 left closed, the output file would take its number
    // and the reasons on standard error would be written into the records.
    LocalHttpServer server;
    server.set_response("/course",
                        http_response(200, course_page(lesson_entry("第1课", "/lesson/1", "引言") +
                                                       lesson_entry("第2课", "/lesson/2", "函数"))));
    server.set_response(site_url("/lesson/1"), lesson_page_response(resource_address("1.mp4")));
    // No resource address on lesson 2's page, so its record gets an empty fourth field and the run
    // ends with 1.
    server.set_response(site_url("/lesson/2"), http_response(200, "<p>本课暂无视频</p>"));
    TemporaryFolder folder;

    const ChildResult run = run_child("/bin/sh",
                                      {"-c", "exec \"$0\" course \"$1\" -o \"$2\" 2>&-", TAVRIN_CLI_PATH,
                                       server.url("/course"), folder.path("course.txt")},
                                      proxied_by(server));

    EXPECT_EQ(run.exit_status, 1);
    // The file holds both records and nothing else: no message leaked into it.
    EXPECT_EQ(folder.read("course.txt"), kRecords + "第2课\t函数\thttp://www.tavrin.com/lesson/2\t\n");
    EXPECT_THAT(folder.names(), ElementsAre("course.txt"));
}

// With no lesson URL on the command line, resolve reads standard input. Closed, standard input
// gives none, and the run fails with 1 and no output.
TEST(StandardDescriptors, WithStandardInputClosedResolveHasNothingToResolve) {
    const ChildResult run = run_child("/bin/sh", {"-c", "exec \"$0\" resolve <&-", TAVRIN_CLI_PATH});

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "tavrin-links-cli: no lesson URL to resolve\n");
    EXPECT_THAT(run.out, IsEmpty());
}

}  // namespace
}  // namespace tavrin::test
